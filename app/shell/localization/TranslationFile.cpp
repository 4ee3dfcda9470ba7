#include "localization/TranslationFile.h"

#include <system_error>

#include "common/XmlText.h"
#include "plat/filename.h"
#include "plat/replacefile.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace fs = std::filesystem;

// The locale's file inside the folder.
fs::path TranslationFile::PathOf(const std::wstring& folder, const std::wstring& locale)
{
    return fs::path(plat::toUtf8(folder)) / (plat::toUtf8(plat::safeFileName(locale)) + ".xml");
}

// The `string` run under the root, in order.
bool TranslationFile::Read(const fs::path& file, Entries& entries)
{
    entries.clear();
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return false;
    plat::xml::ParseResult parsed = plat::xml::parseFile(file);
    if (!parsed || plat::xml::selectSingle(parsed.doc.get(), "/strings") == nullptr)
        return false;
    for (xmlNode* n = plat::xml::selectSingle(parsed.doc.get(), "/strings/string"); n != nullptr; n = n->next)
        if (plat::xml::isElement(n))
            entries.emplace_back(plat::fromUtf8(plat::xml::attributeOr(n, "en")),
                                 plat::fromUtf8(plat::xml::attributeOr(n, "local")));
    return true;
}

// The entries into the map.
bool TranslationFile::ReadInto(const fs::path& file, std::map<std::wstring, std::wstring>& map)
{
    Entries entries;
    if (!Read(file, entries))
        return false;
    for (auto& [english, local] : entries)
        map[english] = local;
    return true;
}

// The entries in the file's own form.
std::string TranslationFile::Text(const Entries& entries)
{
    std::wstring text = L"<strings>";
    for (const auto& [english, local] : entries)
        text += L"\n\r<string en=\"" + XmlText::EscapeAttribute(english) + L"\" local=\"" + XmlText::EscapeAttribute(local) +
                L"\" />";
    text += L"</strings>";
    return plat::toUtf8(text);
}

// The text written over the file.
bool TranslationFile::Write(const fs::path& file, const Entries& entries)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return plat::replaceFile(file, Text(entries));
}
