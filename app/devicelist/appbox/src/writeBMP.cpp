#include "appbox/writeBMP.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plat/trace.h"

namespace {

// Appends a little-endian value of `bytes` bytes.
void put(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The image in the form it is written: indexed 8-bit, 24-bit BGR or 32-bit BGRA.
QImage writtenForm(const QImage& bitmap, int& bits)
{
    const int depth = bitmap.depth();
    if (depth <= 8) {
        bits = 8;
        return bitmap.convertToFormat(QImage::Format_Indexed8);
    }
    if (depth <= 24) {
        bits = 24;
        return bitmap.convertToFormat(QImage::Format_BGR888);
    }
    bits = 32;
    return bitmap.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// File header, 40-byte information header, colour table and the padded rows, last row first.
bool writeBMP(const QImage& bitmap, const std::filesystem::path& file)
{
    if (bitmap.isNull()) {
        plat::trace("Could not retrieve bitmap info");
        return false;
    }
    int bits = 32;
    const QImage image = writtenForm(bitmap, bits);
    const std::uint32_t width = static_cast<std::uint32_t>(image.width());
    const std::uint32_t height = static_cast<std::uint32_t>(image.height());
    const std::uint32_t colours = bits < 24 ? 1u << bits : 0;
    const std::uint32_t rowSize = ((width * bits + 31) / 32) * 4;
    const std::uint32_t imageSize = rowSize * height;
    const std::uint32_t offset = 14 + 40 + 4 * colours;

    std::string header;
    header += "BM";
    put(header, offset + imageSize, 4);
    put(header, 0, 2);
    put(header, 0, 2);
    put(header, offset, 4);
    std::string info;
    put(info, 40, 4);
    put(info, width, 4);
    put(info, height, 4);
    put(info, 1, 2);
    put(info, static_cast<std::uint32_t>(bits), 2);
    put(info, 0, 4); // uncompressed
    put(info, imageSize, 4);
    put(info, 0, 4);
    put(info, 0, 4);
    put(info, colours, 4);
    put(info, 0, 4);
    const QList<QRgb> table = image.colorTable();
    for (std::uint32_t i = 0; i < colours; ++i) {
        const QRgb c = i < static_cast<std::uint32_t>(table.size()) ? table[static_cast<int>(i)] : 0;
        put(info, static_cast<std::uint32_t>(qBlue(c) | qGreen(c) << 8 | qRed(c) << 16), 4);
    }
    std::string rows(imageSize, '\0');
    const std::uint32_t used = (width * bits + 7) / 8;
    for (std::uint32_t y = 0; y < height; ++y)
        std::copy_n(image.constScanLine(static_cast<int>(height - 1 - y)), used, rows.begin() + y * rowSize);

    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        plat::trace("Could not create file for writing");
        return false;
    }
    bool written = true;
    for (const std::string* part : {&header, &info, &rows})
        if (std::fwrite(part->data(), 1, part->size(), out) != part->size()) {
            plat::trace("Could not write in to file");
            written = false;
            break;
        }
    if (std::fclose(out) != 0) {
        plat::trace("Could not close file");
        written = false;
    }
    // No half-written picture is left behind.
    std::error_code ec;
    if (!written)
        std::filesystem::remove(file, ec);
    return written;
}
