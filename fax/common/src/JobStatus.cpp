#include "faxcommon/JobStatus.h"

namespace faxutil {

std::uint32_t ClassifyJobStatus(std::uint32_t state)
{
    const std::uint32_t low = state & 0xFF;
    if (low == kJobStateStopped)
        return 1;
    if (state & kJobStateRetry)
        return kJobStateRetry;
    return low == kJobStateChecking ? 0 : 1;
}

} // namespace faxutil
