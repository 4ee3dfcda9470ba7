// The readers of the replies the fax user takes from the port monitor and the fax server: each
// reads a reply of any length as the 8204-byte block it should be (missing bytes zero).
#pragma once

#include <plat/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace faxagent {

// GET_PORT_INFO: whether the port sends to a network device, and its address.
struct PortInfoReply {
    bool network = false;
    std::wstring address;
};
PortInfoReply ReadPortInfoReply(std::string_view reply);

// GET_JOB_INFO: the job's state (0 unknown, 1 running, 2 completed) and the fax it became.
struct JobInfoReply {
    std::uint32_t state = 0;
    ULONG faxId = 0;
};
JobInfoReply ReadJobInfoReply(std::string_view reply);

// START_SEND: the server's task; QUERY_PROGRESS: whether the task finished, and its result.
std::uint32_t ReadSendTaskReply(std::string_view reply);
struct SendProgressReply {
    bool finished = false;
    HRESULT result = S_OK;
};
SendProgressReply ReadSendProgressReply(std::string_view reply);

} // namespace faxagent
