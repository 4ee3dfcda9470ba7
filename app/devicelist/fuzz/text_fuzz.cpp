// Fuzzes the texts taken from device answers: the document cut after its root end, the host of a
// WSD location text and the model of an IEEE 1284 identifier. The input is UTF-8 text.
#include "devicelist/DeviceIdText.h"
#include "devicelist/DeviceList.h"
#include "devicelist/WSDPrinterPort.h"

#include "plat/text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Each reader on the same text; what they give must lie inside it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));

    std::wstring cut = text;
    const bool any = DeviceList::TrimAfterRootEnd(cut);
    if (any != !text.empty() || cut.size() > text.size() || text.compare(0, cut.size(), cut) != 0)
        std::abort();
    if (!cut.empty() && cut.substr(cut.size() - 7) != L"</root>")
        std::abort();

    std::wstring host;
    if (WSDPrinterPort::QueryRegistryWsdIP(text, host) == 1 &&
        (host.empty() || text.find(host) == std::wstring::npos))
        std::abort();

    std::wstring model;
    if (ModelFromDeviceId(text, model) &&
        (text.find(model) == std::wstring::npos || model.find(L';') != std::wstring::npos))
        std::abort();
    std::wstring series = text;
    CutSeriesSuffix(series);
    if (series.size() != text.size() && series.size() + 7 != text.size())
        std::abort();
    return 0;
}
