#include "controls/Bin2Asc.h"

#include "plat/folders.h"
#include "plat/path.h"
#include "plat/replacefile.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

constexpr unsigned char kMarker = 0x80;
// Hex digits per line of a binary segment.
constexpr std::size_t kHexPerLine = 64;
// The largest font read; fonts are far smaller.
constexpr std::uintmax_t kLargestFont = 64u << 20;

// Copies a path into the caller's buffer; an empty text when it does not fit.
void copyOut(const std::wstring& path, wchar_t* out, std::size_t outLength)
{
    if (out == nullptr || outLength == 0)
        return;
    if (path.size() + 1 > outLength) {
        out[0] = L'\0';
        return;
    }
    std::wmemcpy(out, path.c_str(), path.size() + 1);
}

// A segment's 32-bit little-endian length; what is left of the data when it is cut off.
std::size_t segmentLength(std::string_view font, std::size_t& at)
{
    if (font.size() - at < 4) {
        at = font.size();
        return 0;
    }
    std::size_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | static_cast<unsigned char>(font[at + static_cast<std::size_t>(i)]);
    at += 4;
    return std::min(length, font.size() - at);
}

} // namespace

// Walks the segments, writing text and hexadecimal lines.
Bin2Asc::Walk Bin2Asc::ToText(std::string_view font, std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    bool previousText = true;
    std::size_t at = 0;
    while (at < font.size()) {
        if (static_cast<unsigned char>(font[at++]) != kMarker)
            return Walk::NotSegmented;
        if (at >= font.size())
            return Walk::BadSegment;
        const unsigned char type = static_cast<unsigned char>(font[at++]);
        if (type == 1) {
            if (!previousText)
                text += "\r\n";
            previousText = true;
            const std::size_t length = segmentLength(font, at);
            for (std::size_t i = 0; i < length; ++i) {
                const char c = font[at + i];
                if (c == '\r') {
                    text += "\r\n";
                    if (i + 1 < length && font[at + i + 1] == '\n')
                        ++i; // CR LF is one line end
                } else if (c == '\n') {
                    text += "\r\n";
                } else {
                    text.push_back(c);
                }
            }
            at += length;
        } else if (type == 2) {
            previousText = false;
            const std::size_t length = segmentLength(font, at);
            std::size_t column = 0;
            for (std::size_t i = 0; i < length; ++i) {
                if (column == kHexPerLine) {
                    text += "\r\n";
                    column = 0;
                }
                const unsigned char b = static_cast<unsigned char>(font[at + i]);
                text.push_back(digits[b >> 4]);
                text.push_back(digits[b & 15]);
                column += 2;
            }
            at += length;
        } else if (type != 3) {
            return Walk::BadSegment;
        }
    }
    return Walk::Converted;
}

// Converts a segmented Type 1 font into the private temporary text file.
int Bin2Asc::Binary2Ascii(const wchar_t* source, wchar_t* out, std::size_t outLength)
{
    if (source == nullptr || out == nullptr || outLength == 0)
        return 0;
    const std::wstring src(source);
    copyOut(src, out, outLength);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(plat::toPath(src), ec);
    if (ec || size > kLargestFont)
        return 0;
    std::ifstream in(plat::toPath(src), std::ios::binary);
    if (!in)
        return 0;
    const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    if (ToText(font, text) != Walk::Converted)
        return 0;
    std::filesystem::path target;
    try {
        // The user's own 0700 folder: no other user can plant or read the file sent to the device.
        target = plat::runtimeDir() / kTextFontName;
    } catch (const std::exception&) {
        return 0;
    }
    const std::wstring targetText = plat::toWide(target);
    if (targetText.size() + 1 > outLength)
        return 0;
    // Written beside the target and renamed over it, so a link in its place is replaced, not followed.
    if (!plat::replaceFile(target, text, 0600))
        return 0;
    copyOut(targetText, out, outLength);
    return 1;
}
