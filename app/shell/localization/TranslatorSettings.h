// A translator's settings: texts of its configuration element, read with the element as root.
#pragma once

#include <string>
#include <string_view>

#include "plat/xml.h"

class TranslatorSettings {
public:
    // Parses the XML text of the configuration element; a text that does not parse reads as empty.
    explicit TranslatorSettings(const std::wstring& configXml);

    // The text of the first element the path selects; empty when none.
    std::wstring Text(std::string_view path) const;
    // Whether that text is exactly "1".
    bool Flag(std::string_view path) const { return Text(path) == L"1"; }
    // That text with environment variables expanded, at most 260 characters.
    std::wstring Folder(std::string_view path) const;

private:
    plat::xml::ParseResult parsed_;
};
