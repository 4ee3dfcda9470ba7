// The fax-to-PC option exchange of the USB side: the request 1B F3 FF 00 <length> <document> is
// answered with the 8-byte header 1B F3 FF 00 <length of the reply>, and the fetch
// 1B F3 FE 00 00 00 00 00 with the reply document itself.
#pragma once

#include "devsim/description.h"
#include "devsim/frames.h"

#include <memory>

namespace devsim {

// The handler of a USB session; the description's replies are taken in order across sessions.
std::unique_ptr<FrameHandler> makeFaxToPcHandler(const Description& d);

} // namespace devsim
