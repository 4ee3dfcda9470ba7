#include "common/PerfTrace.h"

#include "plat/clock.h"
#include "plat/text.h"

// Stores the place and the start tick.
PerfTrace::PerfTrace(const char* file, std::int32_t line)
    : line_(line), file_(plat::fromCodePage(file ? file : "")), tickCount_(plat::tickCount())
{
}

// Replaces the start tick by the elapsed milliseconds; nothing is logged.
PerfTrace::~PerfTrace()
{
    tickCount_ = plat::tickCount() - tickCount_;
}
