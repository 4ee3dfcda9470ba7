// The GIF block walk and frame cut over any bytes.
#include "controls/GifWalk.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GifWalk walk(std::string_view(reinterpret_cast<const char*>(data), size));
    int frames = walk.CountFrames();
    walk.Rewind();
    GifWalk::Frame f;
    int cut = 0;
    while (walk.CutFrame(f)) {
        if (f.gif.empty() || f.gif.back() != ';' || f.gif.size() > size + 1)
            __builtin_trap();
        ++cut;
    }
    if (cut != frames)
        __builtin_trap();
    return 0;
}
