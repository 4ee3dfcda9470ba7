// The running boot's id: readings of the monotonic clock by two processes compare only under the
// same id.
#pragma once

#include <string>

namespace plat {

// The kernel's id of the running boot; empty when it cannot be read.
std::string bootId();

} // namespace plat
