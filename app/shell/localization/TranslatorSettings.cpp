#include "localization/TranslatorSettings.h"

#include "plat/env.h"
#include "plat/text.h"

namespace {

// The longest expanded folder.
constexpr std::size_t kMaxPath = 260;

} // namespace

// Parses the element's text.
TranslatorSettings::TranslatorSettings(const std::wstring& configXml)
    : parsed_(plat::xml::parseMemory(plat::toUtf8(configXml)))
{
}

// The selected element's text.
std::wstring TranslatorSettings::Text(std::string_view path) const
{
    if (!parsed_)
        return std::wstring();
    return plat::fromUtf8(plat::xml::textOf(plat::xml::selectSingle(parsed_.doc.get(), path)));
}

// The selected element's text, expanded.
std::wstring TranslatorSettings::Folder(std::string_view path) const
{
    return plat::expandEnvironment(Text(path), kMaxPath);
}
