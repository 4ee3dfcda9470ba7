// The start-up list builder: the saved list and selection, or the spooler's printers when nothing
// was saved; the default printer and the legacy model names handed to the device list; the saved
// entries brought in step with the spooler when the device list asks for it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "devicelist/PrinterInfo.h"

class UIConfigMgr;

class CDeviceListUpdater {
public:
    // The process-wide builder, made on first call under a lock.
    static CDeviceListUpdater* CreateInstance();
    // Deletes it under the same lock.
    static void DeleteInstance();

    // Takes the UI configuration manager; 1 when it is available.
    int InitConfig();
    // Fills the legacy model names (appended) and the unsupported models (emptied first).
    void GetLegacyDeviceListFromConfig();
    // Whether the entry is a legacy model and not an unsupported one.
    static bool IsLegacyModel(const PrinterInfo* entry);
    // Builds the first list.
    void UpdateInitialList(std::vector<PrinterInfo>& list);
    // The saved list, or the spooler's printers; `flag` becomes 1 when the list was saved.
    std::vector<PrinterInfo> LoadInitialPrinters(std::int32_t& flag);
    // 1 (and the flag 1) when the saved list has an entry; the flag as it came without configuration.
    int LoadPrintersFromConfig(std::vector<PrinterInfo>& list, std::int32_t& flag);
    // The saved selection into the builder and both selected slots of the device list.
    void LoadSelectedPrinterFromConfig();
    // Appends one entry of saved values.
    void SetAllPrinterListFromConfig(const std::map<std::wstring, std::wstring>& values,
                                     std::vector<PrinterInfo>& list);
    // The spooler's installed printers; 1.
    int LoadSpoolerPrinters(std::vector<PrinterInfo>& list);
    // Drops saved USB entries whose printer is gone and the matched spooler records.
    void SetUSBPrintersFromSpool(std::vector<PrinterInfo>& spooler, std::vector<PrinterInfo>& saved);
    // The same for saved network entries from the spooler (a scan-to-PC one is reported first).
    void SetNetworkPrintersFromSpool(std::vector<PrinterInfo>& spooler, std::vector<PrinterInfo>& saved);
    // Appends copies of the source entries to the target.
    static void AppendList(const std::vector<PrinterInfo>& source, std::vector<PrinterInfo>& target);
    // Numbers the entries from the counter on; the counter ends at the last number.
    static void AssignIds(std::vector<PrinterInfo>& list, std::int32_t& counter);

    const PrinterInfo& SelectedPrinter() const { return selected_; }
    const std::vector<std::wstring>& LegacyModels() const { return legacyModels_; }

private:
    CDeviceListUpdater();

    UIConfigMgr* config_ = nullptr;
    PrinterInfo selected_;
    std::vector<std::wstring> legacyModels_;
    std::map<std::wstring, std::uint32_t> unsupportedModels_;
};
