// The hex dump every port trace writes, and the scopes that keep secret bytes out of it.
#pragma once

#include "core/SString.h"

#include <cstddef>
#include <cstdint>

namespace VeltorFramework {

// "%u bytes:" with the length, then " %02x" for each of the first min(length, maxShown) bytes and
// "..." when bytes were left out. Bytes inside a live SSecretScope of this thread show as " **".
SWString hexDump(const void* data, std::uint32_t length, std::uint32_t maxShown);

// Marks a range of memory as secret (an account field on its way to the device) while it lives, on
// the thread that made it, so no dump of that memory shows its bytes.
class SSecretScope {
public:
    SSecretScope(const void* data, std::size_t length);
    ~SSecretScope();
    SSecretScope(const SSecretScope&) = delete;
    SSecretScope& operator=(const SSecretScope&) = delete;

    // Whether the byte at `p` lies in a live scope of this thread.
    static bool covers(const void* p);

private:
    const std::uint8_t* begin_;
    const std::uint8_t* end_;
    SSecretScope* outer_;
};

} // namespace VeltorFramework
