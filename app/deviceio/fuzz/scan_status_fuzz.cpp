// Fuzzes the scan-status document reader: the first 8 bytes are the scan-status bytes, the rest the
// document.
#include "deviceio/ScanStatusMonitor.h"

#include <plat/xml.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace QVR::DeviceIO;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t status[8] = {};
    std::size_t head = size < 8 ? size : 8;
    for (std::size_t i = 0; i < head; ++i)
        status[i] = data[i];
    std::string_view document(reinterpret_cast<const char*>(data) + head, size - head);
    plat::xml::ParseResult doc = plat::xml::parseMemory(document, {.dropBlanks = true});
    if (!doc)
        return 0;
    std::wstring first = L"unset", second = L"unset";
    ScanStatusMonitor::DecodeScanStatus(doc.doc.get(), status, first, second);
    if (first.empty() || second.empty())
        __builtin_trap(); // an empty STRING never replaces a text
    return 0;
}
