// The engine's picture files beside TIFF: JPEG in and out, BMP, PNG, and PDF documents of page
// files. Each reports its completion line and answers nil (or false) on failure.
#pragma once

#include <string>

struct lua_State;
struct Pix;

namespace pictor {

// Writes one page as the file's extension says: jpg or jpeg, tif or tiff, png, bmp, or a one-page
// pdf; false, with the reason, for another extension or a failed write.
bool writePageFile(Pix* pix, const std::string& path, std::string& why);

// Puts the file functions into the state's globals.
void registerImageFiles(lua_State* L);

} // namespace pictor
