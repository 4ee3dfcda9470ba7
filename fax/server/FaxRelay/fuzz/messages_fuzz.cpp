// Fuzzes the fax server's handling of a request (OnMessage) on a recording fax package: any length,
// any command and fields, from the port's user or from another user. File names in the intake
// requests point at a small file of the fuzzer's own, so no other file is read.
#include "CFaxRelayModule.h"
#include "RecordingPackage.h"

#include <faxcommon/FaxPipeMessage.h>

#include <plat/text.h>

#include "qvrtest/fakeclock.h"
#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

std::filesystem::path g_home;
std::string g_dataPath; // UTF-16LE of the fuzzer's data file, with its terminator

void pointAt(std::string& request, std::size_t at)
{
    if (request.size() >= at + g_dataPath.size())
        std::memcpy(request.data() + at, g_dataPath.data(), g_dataPath.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home = qvrtest::fuzzHome("faxrelay_messages_fuzz",
                               {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                                "QVR_MACHINE_CONFIG_DIR", "QVR_MACHINE_DATA_DIR", "QVR_MACHINE_RUNTIME_DIR"});
    // Waits (the missing port pipe's retry) pass at once.
    plat::setClock(std::make_shared<qvrtest::FakeClock>());
    static faxrelaytest::Registration registration;
    const std::filesystem::path data = g_home / "job.prn";
    std::ofstream(data) << "PAGES";
    g_dataPath = plat::toUtf16LeBytes(plat::fromUtf8(data.string()));
    g_dataPath.append(2, '\0');
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    faxrelaytest::resetScript(g_home / "FaxData");
    const ULONG fax = faxrelaytest::addFax(L"", L"root", "IMAGE");
    faxrelaytest::addJob(fax, 23);
    faxrelaytest::addJob(fax, 24, L"0123");
    faxrelaytest::script().deviceIds = {{L"10.0.0.5", L"MODE:FAX"}};
    faxrelaytest::script().localFaxes = {L"/dev/usb/lp0"};

    const faxpipe::PipeCaller caller =
        (data[0] & 1) ? faxpipe::PipeCaller{0, 0, 1} : faxpipe::PipeCaller{4242, 4242, 1};
    std::string request(reinterpret_cast<const char*>(data + 1), size - 1);
    if (request.size() >= faxpipe::kRequestSize) {
        const std::uint32_t command = faxpipe::GetU32(request, 0);
        if (command == faxpipe::FAXWATCH_CMD_PROCESS_JOB || command == faxpipe::FAXWATCH_CMD_PROCESS_JOB_2)
            pointAt(request, 20);
        if (command == faxpipe::FAXWATCH_CMD_ADD_RECEIVED_FAX)
            pointAt(request, 16);
    }
    faxrelay::CFaxRelayModule module;
    faxpipe::PipeReply reply;
    module.OnMessage(caller, request, reply);
    if (reply.kind == faxpipe::PipeReply::Kind::Request && request.size() != faxpipe::kRequestSize)
        __builtin_trap(); // a reply block is always a whole request block
    return 0;
}
