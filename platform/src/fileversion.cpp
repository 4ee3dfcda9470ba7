#include "plat/fileversion.h"

#include <cctype>
#include <fstream>
#include <string>
#include <string_view>

namespace plat {
namespace {

constexpr std::string_view kStamp = "QVR-FILE-VERSION ";

// The four numbers of "a.b.c.d" at the start of the text.
bool parseStamp(std::string_view text, unsigned (&version)[4])
{
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            ++pos;
        }
        unsigned long value = 0;
        std::size_t digits = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && digits < 6) {
            value = value * 10 + static_cast<unsigned long>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 5)
            return false;
        version[i] = static_cast<unsigned>(value & 0xFFFF);
    }
    return true;
}

} // namespace

// Reads the file in blocks, keeping enough of the last one that a stamp across two is found.
bool readFileVersion(const std::filesystem::path& file, unsigned (&version)[4])
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    constexpr std::size_t kBlock = 1 << 16;
    constexpr std::size_t kKeep = 64;
    std::string window;
    std::string block(kBlock, '\0');
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        window.append(block.data(), static_cast<std::size_t>(in.gcount()));
        const std::size_t at = window.find(kStamp);
        if (at != std::string::npos) {
            // The stamp's numbers may still be in the next block.
            while (window.size() - at < kStamp.size() + 24 && in) {
                in.read(block.data(), static_cast<std::streamsize>(block.size()));
                window.append(block.data(), static_cast<std::size_t>(in.gcount()));
            }
            unsigned found[4] = {};
            if (!parseStamp(std::string_view(window).substr(at + kStamp.size()), found))
                return false;
            for (int i = 0; i < 4; ++i)
                version[i] = found[i];
            return true;
        }
        if (window.size() > kKeep)
            window.erase(0, window.size() - kKeep);
    }
    return false;
}

} // namespace plat
