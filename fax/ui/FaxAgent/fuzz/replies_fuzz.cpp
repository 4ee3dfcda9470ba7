// Fuzzes the fax user's reply readers: the input is one reply of the port monitor or the fax server.
#include "Replies.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const faxagent::PortInfoReply port = faxagent::ReadPortInfoReply(reply);
    if (port.address.size() > 4096)
        __builtin_trap();
    const faxagent::JobInfoReply job = faxagent::ReadJobInfoReply(reply);
    (void)job;
    (void)faxagent::ReadSendTaskReply(reply);
    const faxagent::SendProgressReply progress = faxagent::ReadSendProgressReply(reply);
    (void)progress;
    return 0;
}
