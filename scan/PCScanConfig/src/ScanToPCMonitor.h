// The scan-to-PC and fax-to-PC task data ("tav.xml": device key to the device-task server's task
// number) and activation credential lists of this user, as the configuration server reads and
// writes them, and the USB registration exchanges. Every operation works on the caller's table.
// The spooler companion's registration monitor (utilities/Tandry) uses the task data and the USB
// exchanges.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "ActivationEntry.h"

using TavTaskMap = std::map<std::wstring, std::wstring>;
using ActivationList = std::list<std::unique_ptr<ActivationEntry>>;

class ScanToPCMonitor {
public:
    // Adds the entries of "<data>/ScanConfig/tav.xml" (or FaxConfig's) to the map, a later element
    // of a key winning; false when the file does not load or has no "tavdata".
    static bool LoadTavTaskStatus(TavTaskMap& tasks);
    static bool LoadFaxTavTaskStatus(TavTaskMap& tasks);
    // Replaces the file with the map; false, the file kept, when it cannot be written.
    static bool SaveTavInfo(const TavTaskMap& tasks);
    static bool SaveFaxTavInfo(const TavTaskMap& tasks);
    // The task number of the device (key compared ignoring case); false, out unchanged, when none.
    static bool GetTavTaskId(std::wstring key, const TavTaskMap& tasks, std::wstring& taskId);

    // Appends the entries of the scan or fax credential list; always true.
    static bool LoadNWScanActivationData(ActivationList& list);
    static bool LoadFax2PC_RegistrationInfo(ActivationList& list);
    // Copies the first usable entry of the device (ignoring case) and marks it taken.
    static bool TakeActivationEntry(std::wstring key, ActivationList& list, ActivationEntry& out);
    // Replaces the list file with the entries not taken; false, the file kept, when it cannot be.
    static bool SaveScanActivationList(const ActivationList& list);
    static bool SaveFaxActivationList(const ActivationList& list);
    // Deletes every entry.
    static void ClearActivationList(ActivationList& list);

    // The files under the user's data folder.
    static std::wstring ScanTavPath();
    static std::wstring FaxTavPath();
    static std::wstring ScanActivationPath();
    static std::wstring FaxActivationPath();
    // What a device's PIN is bound to in each list, less the device key.
    static std::wstring ScanPinBinding();
    static std::wstring FaxPinBinding();

    // The USB scan-to-PC registration of the type ("ADD", "CHECK_CURRENT_USER"): result and regiBy
    // from the answer's Result and RegiBy (Current_User for the check); true when Result contains "OK".
    static bool RegisterLocalUSBUser(int vendorId, int productId, const std::wstring& model,
                                     const std::wstring& type, std::wstring& result, std::wstring& regiBy);
    // The fax-to-PC options over USB; true when the device answered "SUCCESS".
    static bool SetFax2PCOptionsOverUSB(int vendorId, int productId, const std::wstring& model);
};

// The current-user document "<data>/ScanConfig/pcscan_leddevice_data.xml" of one device, replaced
// whole; false when it cannot be written.
bool SaveLEDDeviceData(const std::wstring& port, const std::wstring& user, bool usb);
