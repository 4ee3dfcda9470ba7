// The documents the engine writes itself: RTF text and a CSV table of word boxes.
#pragma once

#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

// An RTF document of the pages' UTF-8 text, one page after another.
std::string rtfDocument(const std::vector<std::string>& pages);
// The first line of the word table.
std::string csvHeader();
// One row per recognised word of the page: page (from 1), left, top, right, bottom, confidence, text.
std::string csvWordRows(tesseract::TessBaseAPI& api, int page);
