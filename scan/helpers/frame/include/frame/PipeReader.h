// One pass of a pipe thread reading the engine's output: waits at most a pause for bytes, reads
// what waits (up to a limit) and decodes it as UTF-8 across passes. The reader makes its end of the
// pipe non-blocking, so a pass never waits longer than its pause even when another reader of the
// pipe took the bytes a wait saw.
#pragma once

#include "frame/Utf8Stream.h"
#include "plat/pipe.h"

#include <string>

namespace scanframe {

class PipeReader {
public:
    PipeReader(plat::Pipe& pipe, std::size_t maxRead) : pipe_(pipe), max_(maxRead), buffer_(maxRead, '\0')
    {
        pipe_.setNonBlocking();
    }

    // The text of the bytes read in this pass; empty when none came within pauseMs (or the pipe
    // has ended, in which case the pass still lasts pauseMs).
    std::wstring pass(unsigned pauseMs);
    // The raw bytes of the last pass.
    const std::string& lastBytes() const { return last_; }

private:
    plat::Pipe& pipe_;
    std::size_t max_;
    std::string buffer_;
    std::string last_;
    Utf8Stream decoder_;
};

} // namespace scanframe
