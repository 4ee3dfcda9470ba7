// The write-then-rename rule of the image writers.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

namespace pictor {

// Writes to "<path>.part<pid>" and renames it to path; the temporary file goes on failure.
template <typename Write> bool writeInPlace(const char* path, Write write)
{
    if (!path || !*path)
        return false;
    std::string temporary = std::string(path) + ".part" + std::to_string(::getpid());
    forgetDiskFull();
    const bool written = write(temporary.c_str());
    if (!written)
        noteFailedWrite(path);
    if (!written || !settled(temporary, path)) {
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace pictor
