// One press of Add: runs the device search dialog library and turns the devices the user chose
// into device list records.
#pragma once

#include <string>
#include <vector>

#include "devicelist/PrinterInfo.h"

class CDiscoverySearchResult {
public:
    // The most devices the list takes from searches.
    static constexpr int kMaxDevices = 20;

    // Runs one search dialog for at most `allowedCount` more devices; the chosen ones are in
    // Results() afterwards. Refuses with a message when no more may be added. Always 1.
    int ShowDeviceSearchDialog(int allowedCount);
    // Reads the reply's devices (at most maxCount) into the results, emptied first; false when
    // more were listed.
    bool ParseSearchResult(const std::wstring& reply, int maxCount);
    // Appends the record of one "device" element; the first device's address is normalised. 1.
    int SearchResultToPrinterInfo(const std::wstring& deviceXml, bool checkAddress);
    // Whether the extended identifier names a device of the information protocol ("QVR", exact case).
    static bool isQVRSupportedDev(const std::wstring& text);
    // Reads the older models from the "legacydevicelist" configuration once per run; 0 when it
    // has no model.
    static int GetLegacyDeviceListFromConfig();
    // The older models read; a test may set them.
    static std::vector<std::wstring>& LegacyModels();

    // The request the library gets: the dialog mode and the SNMP community setting ("Wex" when unset).
    static std::wstring RequestDocument();
    // The library's file name, looked for in the program folder (then the "lib" folder beside it).
    static const char* LibraryName();
    // The main window handed to the library (the search dialog's parent); null for none.
    static void SetMainWindow(void* window);

    const std::vector<PrinterInfo>& Results() const { return results_; }

private:
    std::vector<PrinterInfo> results_;
};
