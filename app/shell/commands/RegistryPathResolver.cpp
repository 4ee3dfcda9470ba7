#include "commands/RegistryPathResolver.h"

#include "commands/PathResolver.h"
#include "common/Registry.h"
#include "plat/text.h"

// Reads the registry value named by `key`; a value that cannot be read gives an empty path.
bool RegistryPathResolver::Resolve(std::wstring name, std::wstring value, MacroParams* macros,
                                   std::wstring* out)
{
    if (out == nullptr || name != L"RegPath")
        return false;
    out->clear();
    auto doc = PathResolver::ParseWrapped(name, value);
    if (!doc)
        return false;
    std::wstring key, is32bit, isFileName;
    xmlNode* root = plat::xml::rootElement(doc->GetDocument().get());
    for (xmlNode* child : plat::xml::childElements(root)) {
        std::wstring childName = plat::toLowerAscii(plat::fromUtf8(plat::xml::nameOf(child)));
        std::wstring* target = childName == L"key"          ? &key
                               : childName == L"is32bit"    ? &is32bit
                               : childName == L"isfilename" ? &isFileName
                                                            : nullptr;
        if (target != nullptr)
            *target = PathResolver::ChildValue(child, macros);
    }
    if (key.empty())
        return false;
    std::wstring stored;
    if (!Registry::ReadValue(key, stored, is32bit == L"1"))
        stored.clear();
    if (!stored.empty() && isFileName == L"1") {
        std::size_t slash = stored.find_last_of(L"\\/");
        if (slash != std::wstring::npos)
            stored.erase(slash);
    }
    *out = stored;
    return true;
}
