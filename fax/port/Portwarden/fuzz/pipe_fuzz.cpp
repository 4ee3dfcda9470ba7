// Fuzzes the port pipe's requests on a port with a job of the caller's and another user's.
#include "FaxPort.h"

#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

FaxPort& port()
{
    static FaxPort* p = [] {
        auto* made = new FaxPort(PortSettings{"fuzz port", "127.0.0.1", "public", true});
        std::lock_guard<std::mutex> l(PortLock());
        for (std::uint32_t id : {1u, 2u}) {
            PortJobRecord& r = made->FindOrAddJob(id);
            r.completed = true;
            r.owner = id == 1 ? L"root" : L"nobody";
            r.devMode.assign(3776, 0);
        }
        return made;
    }();
    return *p;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvrtest::fuzzHome("portwarden_pipe_fuzz",
                      {"TMPDIR", "QVR_MACHINE_RUNTIME_DIR", "QVR_MACHINE_CONFIG_DIR", "HOME"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the caller and the request's length; the rest fills the request.
    const faxpipe::PipeCaller caller{data[0] & 1 ? 0u : 65534u, 0, 1};
    std::string request((data[0] & 2) ? 8203 : 8204, '\0');
    std::memcpy(request.data(), data + 1, std::min(size - 1, request.size()));
    // Commands that change the port's settings go to the spooler: only the others are fuzzed here.
    const std::uint32_t command = request.size() >= 4 ? faxpipe::GetU32(request, 0) : 0;
    if (command == faxpipe::FAXWATCH_CMD_SET_PORT_INFO || command == faxpipe::FAXWATCH_CMD_SET_PORT_INFO_2)
        return 0;
    faxpipe::PipeReply reply;
    const HRESULT hr = port().OnMessage(caller, request, reply);
    if (SUCCEEDED(hr) && request.size() != faxpipe::kRequestSize)
        __builtin_trap();
    return 0;
}
