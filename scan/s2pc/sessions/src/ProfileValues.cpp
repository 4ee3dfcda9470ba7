// The profile value tables.
#include "ProfileValues.h"

#include <charconv>
#include <system_error>

namespace pixop {

// Duplex words; anything else is "Auto".
std::wstring PaperSourceWord(const std::optional<std::string>& duplex)
{
    if (duplex && *duplex == "DUPLEX_SHORTEDGE")
        return L"Duplex (ShortEdge)";
    if (duplex && *duplex == "DUPLEX_LONGEDGE")
        return L"Duplex (LongEdge)";
    return L"Auto";
}

// "psrc='%s'" with a duplex word, else "psrc='Auto'".
std::wstring PaperSourceLine(const std::optional<std::string>& duplex)
{
    return L"psrc='" + PaperSourceWord(duplex) + L"'";
}

// The pixel type of the script session; an empty element reads as COLOR_TRUE.
std::wstring PixelTypeOf(const std::optional<std::string>& imageType, int& colorMode)
{
    const std::string word = imageType ? *imageType : std::string();
    if (word == "COLOR_256") {
        colorMode = zelo256Image;
        return L"TWPT_PALETTE";
    }
    if (word == "COLOR_GRAY") {
        colorMode = zeloGrayImage;
        return L"TWPT_GRAY";
    }
    if (word == "COLOR_MONO") {
        colorMode = zeloBWImage;
        return L"TWPT_BW";
    }
    colorMode = zeloRGBImage;
    return L"TWPT_RGB";
}

// The engine session's pixel type; a missing element counts as COLOR_TRUE.
std::wstring EngineColorType(const std::optional<std::string>& imageType, bool& valid)
{
    const std::string word = imageType ? (imageType->empty() ? "COLOR_TRUE" : *imageType) : "COLOR_TRUE";
    valid = word == "COLOR_TRUE" || word == "COLOR_256" || word == "COLOR_GRAY" || word == "COLOR_MONO";
    if (word == "COLOR_GRAY")
        return L"TWPT_GRAY";
    if (word == "COLOR_MONO")
        return L"TWPT_BW";
    return L"TWPT_RGB";
}

// Resolution words, "300" otherwise.
std::wstring ResolutionOf(const std::optional<std::string>& resolution)
{
    static const struct {
        const char* word;
        const wchar_t* dpi;
    } table[] = {{"DPI_75", L"75"},
                 {"DPI_150", L"150"},
                 {"DPI_200", L"200"},
                 {"DPI_300", L"300"},
                 {"DPI_600", L"600"}};
    for (const auto& row : table)
        if (resolution && *resolution == row.word)
            return row.dpi;
    return L"300";
}

// Scan-size words; the "_R" form swaps width and height.
PaperSize PaperSizeOf(const std::optional<std::string>& scanSize)
{
    static const struct {
        const char* word;
        float width, height;
    } table[] = {
        {"SIZE_A3", 11.7f, 16.5f},      {"SIZE_A4", 8.27f, 11.69f},       {"SIZE_A5", 5.83f, 8.27f},
        {"SIZE_A6", 4.1f, 5.8f},        {"SIZE_B4", 9.84f, 13.86f},       {"SIZE_B5", 6.93f, 9.84f},
        {"SIZE_B5_JIS", 7.17f, 10.12f}, {"SIZE_EXECUTIVE", 7.25f, 10.5f}, {"SIZE_LETTER", 8.5f, 11.0f},
        {"SIZE_LEGAL", 8.5f, 14.0f},    {"SIZE_STATEMENT", 5.5f, 8.5f},   {"SIZE_FOLIO", 8.5f, 13.0f},
        {"SIZE_LEDGER", 11.0f, 17.0f},  {"SIZE_A4_PLUS", 8.27f, 12.99f}};
    const std::string word = scanSize ? *scanSize : std::string();
    for (const auto& row : table) {
        if (word == row.word)
            return {row.height, row.width};
        if (word == std::string(row.word) + "_R")
            return {row.width, row.height};
    }
    return {11.69f, 8.27f};
}

std::optional<PaperSize> CustomPaperSize(const std::optional<std::string>& width,
                                         const std::optional<std::string>& height,
                                         const std::optional<std::string>& unit)
{
    const std::string u = unit ? *unit : std::string();
    double perInch = 0;
    if (u.empty() || u == "mm")
        perInch = 25.4;
    else if (u == "cm")
        perInch = 2.54;
    else if (u == "inch" || u == "in" || u == "inches")
        perInch = 1;
    else
        return std::nullopt;
    auto inches = [perInch](const std::optional<std::string>& text) {
        double value = 0;
        if (!text)
            return 0.0;
        const char* end = text->data() + text->size();
        const auto [at, ec] = std::from_chars(text->data(), end, value);
        return ec == std::errc() && at == end ? value / perInch : 0.0;
    };
    const double w = inches(width), h = inches(height);
    // A page between a business card's size and a ledger's, as a scanner offers.
    if (!(w >= 0.5 && w <= 17.0 && h >= 0.5 && h <= 17.0))
        return std::nullopt;
    return PaperSize{static_cast<float>(h), static_cast<float>(w)};
}

PaperSize ScanSizeOf(const std::optional<std::string>& scanSize, const std::optional<PaperSize>& custom)
{
    if (scanSize && *scanSize == "SIZE_CUSTOM" && custom)
        return *custom;
    return PaperSizeOf(scanSize);
}

} // namespace pixop
