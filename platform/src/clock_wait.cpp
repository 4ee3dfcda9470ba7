// Waits in slices on the clock in force, for waits that are no named object's.
#include "plat/clock.h"

#include "named_block.h"

namespace plat {

// The named objects' sliced wait.
bool waitInSlices(std::uint32_t timeoutMs, const std::function<bool(std::uint32_t)>& attempt)
{
    return detail::waitSliced(timeoutMs, attempt);
}

} // namespace plat
