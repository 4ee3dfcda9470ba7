// The device-mode operations on arbitrary bytes: a buffer as large as its header says.
#include "faxdriverui/FaxDevMode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace faxdrv;
    // A device mode whose buffer holds what dmSize and dmDriverExtra claim, beyond the bytes given.
    auto make = [](const std::uint8_t* bytes, std::size_t n) {
        std::vector<std::uint8_t> b(std::max(n, kDevModeSize));
        std::memcpy(b.data(), bytes, n);
        DEVMODEW h;
        std::memcpy(&h, b.data(), sizeof h);
        b.resize(std::max<std::size_t>(b.size(), std::size_t(h.dmSize) + h.dmDriverExtra));
        return b;
    };
    const std::size_t half = size / 2;
    std::vector<std::uint8_t> a = make(data, half), b = make(data + half, size - half);
    auto* da = reinterpret_cast<DEVMODEW*>(a.data());
    auto* db = reinterpret_cast<DEVMODEW*>(b.data());
    GetDevModeSpecVersion(da);
    (void)ShowDevModeTrace(da);
    std::vector<std::uint8_t> out(std::max(a.size(), b.size()));
    std::memcpy(out.data(), b.data(), b.size());
    MergeDevMode(da, reinterpret_cast<DEVMODEW*>(out.data()));
    std::memcpy(out.data(), b.data(), b.size());
    CopyDevModeToOutput(da, db, reinterpret_cast<DEVMODEW*>(out.data()));
    // Validation rewrites within the header's sizes; the private part it reads lies at offset 220.
    if (ValidateDevMode(da))
        (void)ShowFaxParamTrace(reinterpret_cast<const RORADOVURU*>(a.data() + kDevModePublicSize));
    MergeDevMode(db, da);
    return 0;
}
