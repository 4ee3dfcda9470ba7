// Writes a picture as an uncompressed bitmap file.
#pragma once

#include <QImage>

#include <filesystem>

// Writes the image bottom-up at 8 (with its colour table), 24 or 32 bits per pixel, the depth
// taken up to the next of those; other depths are written at 32. False, and a trace line, on failure.
bool writeBMP(const QImage& bitmap, const std::filesystem::path& file);
