// A pipe thread's pass over the engine's output.
#include "frame/PipeReader.h"

#include <chrono>
#include <thread>

namespace scanframe {

// Waits for bytes, reads what waits and decodes it.
std::wstring PipeReader::pass(unsigned pauseMs)
{
    last_.clear();
    long waiting = pipe_.available();
    // A pass that does not wait ends with what waits now.
    if (waiting <= 0 && pauseMs == 0)
        return {};
    if (waiting <= 0) {
        const bool readable = pipe_.waitReadable(static_cast<int>(pauseMs));
        if (readable)
            waiting = pipe_.available();
        if (waiting <= 0) {
            // An error or the end of the stream: the pause is kept all the same.
            if (waiting < 0 || (readable && pipe_.waitReadable(0)))
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            return {};
        }
    }
    ssize_t n = pipe_.read(buffer_.data(), std::min<std::size_t>(max_, static_cast<std::size_t>(waiting)));
    if (n <= 0)
        return {};
    last_.assign(buffer_.data(), static_cast<std::size_t>(n));
    return decoder_.decode(last_);
}

} // namespace scanframe
