#include "alertbase/StringMapFile.h"

#include <filesystem>

#include "plat/env.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace Alert {

namespace {
constexpr std::size_t kMaxFolderChars = 260;
} // namespace

// The folder's "<locale>.xml": the first `/strings/string` and every following sibling element.
bool StringMapFile::ReadInto(const std::wstring& folder, const std::wstring& locale,
                             std::map<std::wstring, std::wstring>& map)
{
    // The locale names one file of the folder, nothing outside it.
    if (folder.empty() || locale.empty() || locale.find_first_of(L"/\\") != std::wstring::npos ||
        locale == L"." || locale == L"..")
        return false;
    std::filesystem::path file = std::filesystem::path(plat::toUtf8(folder)) / plat::toUtf8(locale + L".xml");
    plat::xml::ParseResult parsed = plat::xml::parseFile(file);
    if (!parsed.doc)
        return false;
    for (xmlNode* n = plat::xml::selectSingle(parsed.doc.get(), "/strings/string"); n != nullptr;
         n = n->next) {
        if (!plat::xml::isElement(n))
            continue;
        map[plat::fromUtf8(plat::xml::attributeOr(n, "en"))] =
            plat::fromUtf8(plat::xml::attributeOr(n, "local"));
    }
    return true;
}

// Environment variables expanded.
std::wstring StringMapFile::ExpandFolder(const std::wstring& folder)
{
    return plat::expandEnvironment(folder, kMaxFolderChars);
}

} // namespace Alert
