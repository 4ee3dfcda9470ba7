// The engine's picture files beside TIFF: JPEG in and out, BMP, PNG, and PDF documents of page
// files. Each reports its completion line and answers nil (or false) on failure.
#pragma once

struct lua_State;

namespace pictor {

// Puts the file functions into the state's globals.
void registerImageFiles(lua_State* L);

} // namespace pictor
