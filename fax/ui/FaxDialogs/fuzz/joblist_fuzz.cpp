// The job list of the fax server's progress reply, as the send progress window reads it: any
// bytes of the reply's text field.
#include "CFaxSendDlg.h"

#include <faxcommon/FaxPipeMessage.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string reply(faxpipe::kRequestSize, '\0');
    reply.replace(faxpipe::kRequestDataAt, std::min(size, faxpipe::kRequestDataSize),
                  reinterpret_cast<const char*>(data), std::min(size, faxpipe::kRequestDataSize));
    const std::wstring text = faxpipe::GetText16(reply, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize / 2);
    for (int job : CFaxSendDlg::ParseJobList(text))
        if (job == -1)
            __builtin_trap();
    return 0;
}
