#include "commands/IniPathResolver.h"

#include "common/IniFile.h"
#include "commands/PathResolver.h"
#include "plat/env.h"
#include "plat/text.h"

namespace {

// The longest expanded INI file path, with its terminating zero.
constexpr std::size_t kMaxPath = 260;

} // namespace

// Reads the named key of the INI file; a missing key gives an empty path.
bool IniPathResolver::Resolve(std::wstring name, std::wstring value, MacroParams* macros, std::wstring* out)
{
    if (out == nullptr || name != L"IniPath")
        return false;
    out->clear();
    auto doc = PathResolver::ParseWrapped(name, value);
    if (!doc)
        return false;
    std::wstring filePath, section, key, relative;
    xmlNode* root = plat::xml::rootElement(doc->GetDocument().get());
    for (xmlNode* child : plat::xml::childElements(root)) {
        std::wstring childName = plat::toLowerAscii(plat::fromUtf8(plat::xml::nameOf(child)));
        std::wstring* target = childName == L"filepath"       ? &filePath
                               : childName == L"section"      ? &section
                               : childName == L"key"          ? &key
                               : childName == L"relativepath" ? &relative
                                                              : nullptr;
        if (target != nullptr)
            *target = PathResolver::ChildValue(child, macros);
    }
    if (filePath.empty())
        return false;
    std::wstring expanded = plat::expandEnvironment(filePath);
    if (expanded.size() >= kMaxPath)
        return false;
    std::wstring file = expanded;
    for (wchar_t& c : file)
        if (c == L'\\')
            c = L'/';
    IniFile ini(file);
    if (!ini.IsLoaded())
        return false;
    std::wstring found = ini.GetValue(section, key);
    if (relative == L"1") {
        std::size_t slash = expanded.find_last_of(L"\\/");
        found = (slash == std::wstring::npos ? std::wstring() : expanded.substr(0, slash + 1)) + found;
    }
    *out = found;
    return true;
}
