// Small pictures that decode whole, padded to the size a cache test needs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace picturetest {

// A 1x1 GIF of at least `size` bytes: a comment of `fill` bytes makes up the size.
inline std::string paddedGif(std::size_t size, char fill, const char* version = "GIF89a")
{
    std::string gif = std::string(version) + std::string("\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0", 13);
    const std::string image(",\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 17);
    gif += "\x21\xFE";
    while (gif.size() + image.size() + 1 < size) {
        std::size_t n = std::min<std::size_t>(255, size - gif.size() - image.size() - 1);
        n = n > 1 ? n - 1 : 1;
        gif += static_cast<char>(n);
        gif += std::string(n, fill);
    }
    gif += '\0';
    return gif + image;
}

} // namespace picturetest
