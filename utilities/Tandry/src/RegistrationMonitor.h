// The registration monitor of the status callback: a status of code 1 re-registers this PC with
// every device that holds its scan-to-PC or fax-to-PC registration and gives up the devices that
// refuse it (their task in the device-task server, their task map entry and their credentials or
// activated-device record). It also carries out the commands that delete one scan-to-PC or
// fax-to-PC task.
//
// Its files are the six registration files of the user's data folder: under "ScanConfig" the
// credential list, the activated-device list and the task map, under "FaxConfig" the same three
// (the fax credential list is only read), each written whole as its one exact text. A stored PIN is
// written back as it was read; one written before PINs were protected is protected then. A list
// whose file did not load is never written back, so a damaged file keeps every registration it
// holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FaxActivationFiles.h"
#include "IMonitor.h"
#include "common/TavDataFile.h"

namespace tandry {

using TaskMap = TavDataFile::TaskMap;

// A network device's scan-to-PC credentials; `password` is the stored text (protected).
struct ScanCredentialRecord {
    std::wstring port;
    std::wstring userid;
    std::wstring password;
    std::wstring instanceid;
    std::wstring uniqueid;
    bool drop = false;
};
using ScanCredentialList = std::vector<ScanCredentialRecord>;

// A device of the scan-to-PC activated-device list.
struct ScanActivatedDeviceRecord {
    bool drop = false;
    std::wstring model;
    std::wstring port;
    bool is_usb = false;
    bool is_autoauthenticate = false;
    bool nonelcd = false;
    std::uint16_t pid = 0;
    std::uint16_t vid = 0;
};
using ScanActivatedDeviceList = std::vector<ScanActivatedDeviceRecord>;

// "[Tav_QVR_SYS] : " and the text to the trace. Never given a PIN or a unique id.
void TavDebugLog(const std::wstring& text);

class ScanToPCMonitor : public IMonitor {
public:
    // Code 1 runs the scan-to-PC sweep, then the fax-to-PC sweep; any other code nothing. 0.
    int Notify(std::uint16_t code) override;
    // The sweeps; each reads its files fresh.
    void StartScanToPCRegistration();
    void StartFaxToPCRegistration();
    // The device's scan-to-PC registration over the network with the record's credentials; the
    // record's instance id is updated from the answer and, when it changed on an accepted answer,
    // written into the task. False only when the device refused.
    bool ReRegisterScanToPc(ScanCredentialRecord& record, int taskId);
    // The USB registration of this PC ("LOCAL_USB"); true when the answer's Result contains "OK".
    static bool RegisterUsbScanToPc(std::uint16_t vid, std::uint16_t pid, const std::wstring& model,
                                    const std::wstring& type, std::wstring& result);
    // The fax-to-PC options over USB; true when the device answered "SUCCESS".
    static bool SetUsbFaxToPcOption(std::uint16_t vid, std::uint16_t pid, const std::wstring& model);
    // Deletes the device-task server's task of the number (read as _wtoi reads it); true when the
    // server deleted it. A number of 0 always fails.
    static bool DeleteTavTask(const std::wstring& taskId);
    // The "/SCAN2PC_DELETETASK=" command: the scan task map's first entry of that task number (the
    // text compared exactly) loses its task and leaves the map, which is saved; nothing else is
    // touched, and a number of no entry changes nothing. 1.
    int DeleteScanToPcTask(const std::wstring& taskId);

    // Loaders: each empties its target first; true when the file loaded (an empty list or map
    // otherwise). The monitor's own credential list and task map, or the caller's.
    bool LoadNWScanActivationData();
    bool LoadTavTaskStatus();
    static bool LoadFax2PC_RegistrationInfo(FaxCredentialMap& credentials);
    static bool LoadScanActivatedDeviceInfo(ScanActivatedDeviceList& devices, bool& isUpdate);
    static bool LoadFaxActivatedDeviceInfo(FaxDeviceMap& devices);
    static bool LoadFaxTavTaskStatus(TaskMap& tasks);
    // Savers: the whole file replaced by its text, records marked drop left out; false, the file
    // kept, when it cannot be written (or a PIN cannot be protected).
    bool SaveScanActivationCred() const;
    bool SaveTavInfo() const;
    static bool SaveFaxTavInfo(const TaskMap& tasks);
    static bool SaveScanActivatedDeviceInfo(const ScanActivatedDeviceList& devices, bool isUpdate);
    static bool SaveFaxActivatedDeviceInfo(const FaxDeviceMap& devices);

    // The files' texts; the credential list's is empty when a PIN cannot be protected.
    static std::wstring ScanCredentialText(const ScanCredentialList& credentials);
    static std::wstring ScanActivatedDeviceText(const ScanActivatedDeviceList& devices, bool isUpdate);

    // The device record of the port (compared ignoring case); null when none.
    static ScanActivatedDeviceRecord* FindScanActivatedDevice(ScanActivatedDeviceList& devices,
                                                              const std::wstring& port);
    // The PIN the device is sent: the MD5 digest of the opened PIN, empty for none; false when a
    // stored PIN does not open (the registration cannot be made).
    static bool PinText(const ScanCredentialRecord& record, std::wstring& pin);

    ScanCredentialList& Credentials() { return credentials_; }
    TaskMap& Tasks() { return tasks_; }

private:
    ScanCredentialList credentials_;
    TaskMap tasks_;
};

// The "/FAX2PC_DELETETASK=" command: the same over the fax task map.
bool DeleteFaxToPcTask(const std::wstring& taskId);

} // namespace tandry
