// Zone layout files exchanged with the OCR server: a "WDW ASCII <count>" line, then three lines per
// zone (its kind with its 1-based position, then two coordinate pairs); lines end with CR LF.
#pragma once

#include "ZeloOCRWrapper/ZeloOCRWrapperLib.h"

#include <filesystem>
#include <string>
#include <string_view>

// The file's text for the windows; windows of no known kind are left out but keep their positions.
std::string zoneFileText(LONG count, const tagRCGN_WINDOW* windows);

// Reads zones into out (room for `size`), in file order, each with SizeOf 24; *count gets how many.
// The Type of every window of out is cleared first. False when the first line is no zone file's.
bool parseZoneText(std::string_view text, LONG size, tagRCGN_WINDOW* out, LONG* count);

// A new empty zone file "wdw..." in the temporary folder, made for this user alone; empty when
// none can be made.
std::filesystem::path makeZoneFile();
