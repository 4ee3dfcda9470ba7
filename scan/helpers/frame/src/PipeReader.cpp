// A pipe thread's pass over the engine's output.
#include "frame/PipeReader.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace scanframe {

// Reads what waits; with nothing there, waits at most the pause and reads again.
std::wstring PipeReader::pass(unsigned pauseMs)
{
    last_.clear();
    ssize_t n = pipe_.read(buffer_.data(), max_);
    if (n < 0 && errno == EAGAIN) {
        // A pass that does not wait ends with what waits now; so does one that finds the bytes
        // its wait saw taken by another reader.
        if (pauseMs == 0 || !pipe_.waitReadable(static_cast<int>(pauseMs)))
            return {};
        n = pipe_.read(buffer_.data(), max_);
        if (n < 0 && errno == EAGAIN)
            return {};
    }
    if (n <= 0) {
        // An error or the end of the stream: the pause is kept all the same.
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        return {};
    }
    last_.assign(buffer_.data(), static_cast<std::size_t>(n));
    return decoder_.decode(last_);
}

} // namespace scanframe
