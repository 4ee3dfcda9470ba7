#include "controls/Bin2Asc.h"

#include "plat/folders.h"
#include "plat/replacefile.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The converted file in the user's temporary folder; each conversion replaces it.
constexpr const char* kTextFontName = "qvrfont.pfa";
// Hex digits per line of a data segment.
constexpr std::size_t kHexPerLine = 64;

// Copies a path into the caller's buffer; false when it does not fit.
bool copyOut(const std::wstring& path, wchar_t* out, std::size_t outLength)
{
    if (!out || outLength == 0 || path.size() + 1 > outLength)
        return false;
    std::wmemcpy(out, path.c_str(), path.size() + 1);
    return true;
}

// The text form of the segments; false when a segment is cut short or of an unknown kind.
bool convert(const std::vector<unsigned char>& in, std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::size_t at = 0;
    while (at < in.size()) {
        if (in[at] != 128 || at + 2 > in.size())
            return false;
        unsigned kind = in[at + 1];
        if (kind == 3)
            return true;
        if (at + 6 > in.size())
            return false;
        std::size_t length =
            in[at + 2] | (in[at + 3] << 8) | (in[at + 4] << 16) | (std::size_t(in[at + 5]) << 24);
        at += 6;
        if (length > in.size() - at)
            return false;
        if (kind == 1) {
            for (std::size_t i = 0; i < length; ++i)
                text.push_back(static_cast<char>(in[at + i]));
        } else if (kind == 2) {
            for (std::size_t i = 0; i < length; ++i) {
                text.push_back(digits[in[at + i] >> 4]);
                text.push_back(digits[in[at + i] & 15]);
                if ((i + 1) % (kHexPerLine / 2) == 0 || i + 1 == length)
                    text.push_back('\n');
            }
        } else {
            return false;
        }
        at += length;
    }
    return true; // no end segment: the data ends with the file
}

} // namespace

// Converts a segmented Type 1 font into a temporary text file.
int Bin2Asc::Binary2Ascii(const wchar_t* source, wchar_t* out, std::size_t outLength)
{
    if (!source || !out || outLength == 0)
        return 0;
    const std::wstring src(source);
    std::ifstream in(std::filesystem::path(src), std::ios::binary);
    if (!in) {
        copyOut(src, out, outLength);
        return 0;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    if (bytes.empty() || bytes[0] != 128 || !convert(bytes, text)) {
        copyOut(src, out, outLength);
        return 0;
    }
    std::error_code ec;
    const std::filesystem::path dir = plat::tempDir();
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path target = dir / kTextFontName;
    if (target.wstring().size() + 1 > outLength) {
        copyOut(src, out, outLength);
        return 0;
    }
    // Written beside the target and renamed over it, so a link in its place is replaced, not followed.
    if (!plat::replaceFile(target, text)) {
        copyOut(src, out, outLength);
        return 0;
    }
    copyOut(target.wstring(), out, outLength);
    return 1;
}
