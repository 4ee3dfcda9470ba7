// Fuzzes faxportd's requests over the monitor linked in: every operation, as root and as another
// user (administration only as the other, so no port is added).
#include "FaxPortDaemon.h"
#include "Portwarden.h"

#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>

namespace {

FaxPortDaemon& daemon()
{
    static FaxPortDaemon* d = [] {
        auto* made = new FaxPortDaemon;
        if (FAILED(made->Start(&portwarden::InitializePrintMonitor2)))
            __builtin_trap();
        return made;
    }();
    return *d;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvrtest::fuzzHome("faxspool_fuzz",
                      {"TMPDIR", "QVR_MACHINE_RUNTIME_DIR", "QVR_MACHINE_CONFIG_DIR", "HOME"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string request(reinterpret_cast<const char*>(data), size);
    faxspool::SpoolReader op(request);
    const std::uint32_t code = op.u32();
    plat::PipeConnection::Peer peer;
    peer.uid = code == faxspool::kSpoolXcvData ? 65534 : 0;
    const std::string reply = daemon().Handle(peer, request, -1);
    if (reply.size() > faxspool::kMaxSpoolMessage)
        __builtin_trap();
    return 0;
}
