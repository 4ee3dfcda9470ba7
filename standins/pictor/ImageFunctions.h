// The engine's images: a leptonica Pix held by a Lua value, the TIFF reader and writer and the
// colour conversions. Every function reports its completion line; a failure answers nil.
#pragma once

#include <memory>
#include <string>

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
// The file is read back first (and brought to disk where only that would meet a full disk): one a
// full disk cut short is a failure, and lastWriteFoundDiskFull() then says so.
template <typename Write> bool writeInPlace(const char* path, Write write);
// Whether a written file has its room on the disk and reads back whole as the kind its name `path`
// gives; notes whether the disk was found full.
bool settled(const std::string& temporary, const char* path);
// The lower-case extension of a path, without the dot.
std::string lowerExtension(const std::string& path);
// Notes whether the folder of `path` has no room left, after a write there failed: a write there
// that the disk refuses for want of room.
void noteFailedWrite(const char* path);
// Forgets a full disk found before, at the start of a step that writes.
void forgetDiskFull();
// Whether the last file writeInPlace refused was cut short by a full disk.
bool lastWriteFoundDiskFull();
// Puts the image functions into the state's globals.
void registerImageFunctions(lua_State* L);

} // namespace pictor

#include "ImageFunctions.inl"
