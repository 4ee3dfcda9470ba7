#include "Replies.h"

#include <faxcommon/FaxPipeMessage.h>

namespace faxagent {

namespace {

// The reply as a whole block.
std::string Block(std::string_view reply)
{
    std::string block(reply.substr(0, faxpipe::kRequestSize));
    block.resize(faxpipe::kRequestSize, '\0');
    return block;
}

} // namespace

PortInfoReply ReadPortInfoReply(std::string_view reply)
{
    const std::string b = Block(reply);
    return {faxpipe::GetU32(b, 8) != 0,
            faxpipe::GetText16(b, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize / 2)};
}

JobInfoReply ReadJobInfoReply(std::string_view reply)
{
    const std::string b = Block(reply);
    return {faxpipe::GetU32(b, 4), faxpipe::GetU32(b, 16)};
}

std::uint32_t ReadSendTaskReply(std::string_view reply)
{
    return faxpipe::GetU32(Block(reply), 4);
}

SendProgressReply ReadSendProgressReply(std::string_view reply)
{
    const std::string b = Block(reply);
    return {faxpipe::GetU32(b, 4) == 2, static_cast<HRESULT>(faxpipe::GetU32(b, 8))};
}

} // namespace faxagent
