// Report data of any shape through the fax report decoders: TX report item data, USB notify blocks,
// the network notify table, and device-ID values as the device-information query reads them.
#include "discovery/SNetDeviceInfoFiller.h"
#include "fax/SFaxReports.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace VeltorFramework;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<FaxSDK::SFaxReportItem> items;
    FaxSDK::walkReportItems(data, static_cast<std::uint32_t>(size), items, nullptr);
    for (const FaxSDK::SFaxReportItem& item : items) {
        FaxSDK::SFaxTxReportEntry entry;
        FaxSDK::decodeTxReportItem(item, entry);
    }

    std::vector<FaxSDK::SFaxNotifyEntry> entries;
    FaxSDK::decodeUsbNotifyBlock(data, size < 255 ? size : 255, entries);
    FaxSDK::decodeNetNotifyTable(data, size, entries);

    SNMPSDK2::SSNMPValue value;
    value.setOctetStringView(data, size);
    SWString text = DiscoverySDK::SNetDeviceInfoFiller::valueText(value), model, vendor;
    DiscoverySDK::SNetDeviceInfoFiller::parseDeviceId(text, model, vendor);
    DiscoverySDK::SNetDeviceInfoFiller::describesPrinter(text);
    return 0;
}
