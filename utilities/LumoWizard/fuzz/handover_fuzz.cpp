// The device hand-over of the command line: any text; every field is a trimmed piece of the quoted
// text without its separators.
#include "LumoEntry.h"

#include "plat/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring line = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    const lumo::HandOver h = lumo::ParseHandOver(line);
    if (h.text.empty()) {
        if (!h.Address.empty() || !h.DeviceID.empty() || !h.MFG.empty())
            std::abort();
        return 0;
    }
    if (h.text.size() < 2 || h.text.front() != L'"' || h.text.back() != L'"' || line.find(h.text) == std::wstring::npos)
        std::abort();
    for (const std::wstring* f : {&h.Address, &h.ConnectionType, &h.DeviceSelect, &h.MDL, &h.MFG, &h.ProductName,
                                  &h.DeviceID})
        if (f->find(L';') != std::wstring::npos || f->find(L'"') != std::wstring::npos ||
            h.text.find(*f) == std::wstring::npos)
            std::abort();
    return 0;
}
