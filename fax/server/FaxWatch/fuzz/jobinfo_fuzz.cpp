// The port's job-information reply read by the fax monitor: any bytes.
#include "faxwatch/FaxWatch.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    faxwatch::JobInfo info;
    if (faxwatch::ReadJobInfoReply(std::string_view(reinterpret_cast<const char*>(data), size), info) &&
        !info.recipients.empty() && info.recipients.back() != L'\0')
        __builtin_trap(); // the list always ends
    return 0;
}
