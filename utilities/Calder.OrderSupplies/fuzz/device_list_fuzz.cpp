// The saved device list and the page's chosen device over any text: their records, and the device
// classes' record of each.
#include "ordersupply/OrderSupplies.h"

#include "plat/text.h"
#include "plat/xml.h"
#include "qvrtest/fuzzhome.h"

#include <string>

// The data folder the logic makes goes into the fuzzer's own folder.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvrtest::fuzzHome("ordersupplies_device_list_fuzz", {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"});
    return 0;
}

// One text, as the stored list and as the page's chosen device.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static OrderSupply::OrderSupplies logic;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<OrderSupply::OrderDeviceRecord> records;
    if (logic.ReadDeviceList(plat::fromUtf8(text), records))
        for (const OrderSupply::OrderDeviceRecord& r : records) {
            const DEV_INFO info = r.ToDevInfo();
            if (info.printerName.empty() || (r.portName.empty() && !r.ipAddress.empty()))
                __builtin_trap();
        }
    plat::xml::ParseResult parsed = plat::xml::parseMemory(text);
    if (parsed.doc)
        if (xmlNode* item = plat::xml::selectSingle(parsed.doc.get(), "/DevInfo/item")) {
            OrderSupply::OrderDeviceRecord record;
            logic.FillDevInfo(record, item);
        }
    return 0;
}
