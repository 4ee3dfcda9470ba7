// The scan profile's words as both scan sessions translate them: duplex to paper source, image
// type to colour mode, resolution to dots per inch, scan size to inches. A word is the element's
// text; nullopt stands for a missing element.
#pragma once

#include <optional>
#include <string>

namespace pixop {

enum ColorScanMode { zeloRGBImage = 0, zeloGrayImage = 1, zelo256Image = 2, zeloBWImage = 3 };

struct PaperSize {
    float height = 0; // inches, the vertical extent
    float width = 0;  // inches, the horizontal extent
};

// The paper-source word: "Duplex (ShortEdge)", "Duplex (LongEdge)" or "Auto".
std::wstring PaperSourceWord(const std::optional<std::string>& duplex);
// The script session's line for the acquisition engine: "psrc='...'".
std::wstring PaperSourceLine(const std::optional<std::string>& duplex);
// The script session's pixel type and colour mode.
std::wstring PixelTypeOf(const std::optional<std::string>& imageType, int& colorMode);
// The engine session's pixel type ("COLOR_256" as RGB); `valid` false for a word none of the four.
std::wstring EngineColorType(const std::optional<std::string>& imageType, bool& valid);
// The dots per inch.
std::wstring ResolutionOf(const std::optional<std::string>& resolution);
// The page size in inches ("_R" words rotated; A4 by default).
PaperSize PaperSizeOf(const std::optional<std::string>& scanSize);
// The profile's own size for "SIZE_CUSTOM": its width and height values in its unit ("mm" when none,
// "cm", "inch"); nullopt when a value is missing, no number (read in C conventions) or no page's size.
std::optional<PaperSize> CustomPaperSize(const std::optional<std::string>& width,
                                         const std::optional<std::string>& height,
                                         const std::optional<std::string>& unit);
// The profile's scan size: its own for "SIZE_CUSTOM" with a size that reads, else PaperSizeOf's.
PaperSize ScanSizeOf(const std::optional<std::string>& scanSize, const std::optional<PaperSize>& custom);

} // namespace pixop
