// Pages for the OCR tests: A4 at 300 dpi with a few lines of large text, drawn with QPainter.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ocrtest {

// The words every test page carries, one line each.
const std::vector<std::string>& pageLines();
// Draws the page with the lines (pageLines() when empty) and saves it; the format follows the
// extension (".png", ".bmp", ".jpg").
void drawPage(const std::filesystem::path& path, const std::vector<std::string>& lines = {});

} // namespace ocrtest
