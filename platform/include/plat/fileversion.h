// The version our build stamps into a program or library: the text "QVR-FILE-VERSION a.b.c.d" among
// its bytes (four numbers of one to five digits), in place of a version resource.
#pragma once

#include <filesystem>

namespace plat {

// The four numbers of the file's first stamp, each kept to 16 bits; false when the file cannot be
// read or holds no well-formed stamp there.
bool readFileVersion(const std::filesystem::path& file, unsigned (&version)[4]);

} // namespace plat
