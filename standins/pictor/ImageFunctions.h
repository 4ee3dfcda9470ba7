// The engine's images: a leptonica Pix held by a Lua value, the TIFF reader and writer and the
// colour conversions. Every function reports its completion line; a failure answers nil.
#pragma once

#include <memory>

struct lua_State;
struct Pix;

namespace pictor {

class ScannedPage;

// Pushes a new image value that owns pix (null pushes nil).
void pushImage(lua_State* L, Pix* pix);
// Pushes a new image value that owns the device's page (null pushes nil).
void pushImage(lua_State* L, std::unique_ptr<ScannedPage> page);
// The image at the index, or null when the value is no image; a device's page becomes an image
// here, for good.
Pix* toImage(lua_State* L, int index);
// Writes a file under a temporary name beside it and renames it into place, so a reader never
// sees half a file: write(temporaryPath) gives whether the writing succeeded.
template <typename Write> bool writeInPlace(const char* path, Write write);
// Puts the image functions into the state's globals.
void registerImageFunctions(lua_State* L);

} // namespace pictor

#include "ImageFunctions.inl"
