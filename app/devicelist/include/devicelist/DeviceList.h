// The process-wide device list: the active and inactive entries and the selected entry.
#pragma once

#include <mutex>
#include <vector>

#include "devicelist/PrinterInfo.h"
#include "devicelist/SelectedPrinterPair.h"

class DeviceList {
public:
    // The process-wide device list, created on first call.
    static DeviceList* CreateInstance();
    // Destroys the process-wide device list; the next CreateInstance makes a new one.
    static void DeleteInstance();

    // Copies the selected entry out; valid is 1, or 0 (and an empty entry) when none is selected.
    void GetSelectedPrinter(PrinterInfo& copy, int& valid);
    // Makes the entry the selected one (both copies).
    void AssignSelectedPrinter(const PrinterInfo& entry);
    // Stores the entry's status-fetch time in the active entries with its address, or, when none
    // has it, in the inactive ones; true when an entry was updated.
    bool UpdateStatusFetchTiming(const PrinterInfo& entry);

    // Appends an entry to the active or the inactive list.
    void AddEntry(const PrinterInfo& entry, bool active);
    // Copies of the active entries and of the inactive ones (status 5).
    void GetActiveDeviceList(std::vector<PrinterInfo>& list);
    void GetInactiveDeviceList(std::vector<PrinterInfo>& list);
    // The record held inside the list: the selected entry as the list keeps it.
    PrinterInfo GetEmbeddedRecord();
    // Stores the entry back over every entry (and selection) with its unique id.
    void UpdateDevice(const PrinterInfo& entry);
    // Empties both lists and forgets the selection.
    void Clear();

private:
    std::mutex lock_;
    std::vector<PrinterInfo> active_;
    std::vector<PrinterInfo> inactive_;
    SelectedPrinterPair selected_;
};
