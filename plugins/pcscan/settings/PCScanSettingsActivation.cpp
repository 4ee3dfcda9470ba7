// The activation handlers (the page's check box, its temporary state, the automatic activation,
// a deleted device, every eligible device, the device list's summary), the credential and status
// events, and the user-data hooks of removal and upgrade.
#include "PCScanSettingsLogic.h"

#include "PCScanTrace.h"
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "pcscan/ScanProfileMgr.h"

#include <plat/secret.h>
#include <plat/text.h>
#include <plat/xml.h>

#include <unistd.h>

#include <filesystem>
#include <list>
#include <vector>

namespace {

// The data with the content of its "password" element left out, for the trace.
std::wstring withoutPassword(std::wstring data)
{
    const std::size_t open = data.find(L"<password>");
    if (open == std::wstring::npos)
        return data;
    const std::size_t from = open + 10;
    const std::size_t close = data.find(L"</password>", from);
    data.erase(from, close == std::wstring::npos ? std::wstring::npos : close - from);
    return data;
}

// The host name up to its first "." and at most 31 characters.
std::wstring hostComputerName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    std::wstring text = plat::fromUtf8(name);
    return text.substr(0, text.find(L'.')).substr(0, 31);
}

// The device list's records, copied.
std::vector<DeviceData> deviceList(IUIManager* manager)
{
    std::vector<DeviceData> out;
    std::list<DeviceData*> devices;
    if (manager != nullptr)
        manager->GetAllDevices(devices);
    for (DeviceData* d : devices)
        if (d != nullptr)
            out.push_back(*d);
    return out;
}

// The texts of the "/activationlist/device" nodes of an activated-device file; none when it does
// not load.
std::vector<std::wstring> recordedDevices(const std::wstring& path, bool& loaded)
{
    std::vector<std::wstring> keys;
    MsXmlWrapper doc(path, true);
    loaded = doc.IsLoaded();
    if (!loaded)
        return keys;
    for (xmlNode* n = doc.SelectFirst(L"/activationlist/device"); n != nullptr; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            keys.push_back(plat::fromUtf8(plat::xml::textOf(n)));
    return keys;
}

// The non-empty folders of a "|"-separated list.
std::list<std::wstring> folderList(const wchar_t* folders)
{
    std::list<std::wstring> out;
    StringUtil::Split(folders != nullptr ? folders : L"", L"|", out, true);
    return out;
}

// Whether every character is ASCII.
bool isAscii(const std::wstring& text)
{
    for (wchar_t c : text)
        if (static_cast<unsigned long>(c) > 0x7F)
            return false;
    return true;
}

} // namespace

// Activates or deactivates when that is a change.
void PCScanSettingsLogic::SetScanActivation(bool activate, const ScanActivationRecord& record)
{
    if (getScanActivationStatus(record) == activate)
        return;
    const bool ok = ActivateScanForCurrentDevice(record, activate, false);
    std::lock_guard<std::recursive_mutex> l(lock_);
    lastActivationResult_ = ok ? L"TRUE" : L"FALSE";
}

// The page's check box: "1" activates the selected device.
void PCScanSettingsLogic::OnScanActivate(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnScanActivate");
    scope.Log(L"param ='" + data + L"'.");
    DeviceData device;
    if (m_uiManager != nullptr)
        m_uiManager->GetSelectedDevice(&device);
    ScanActivationRecord record;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        ScanActivationFiles::FillScanActivationRecord(device, record);
    }
    SetScanActivation(data == L"1", record);
    answer = LastActivationResult();
    // The page served next (the cache keeps it) shows the activation as it now stands.
    std::lock_guard<std::recursive_mutex> l(lock_);
    tempPageParams_.clear();
    if (!mainPagePath_.empty() && !GetUIXml(false, true))
        scope.Log(L"The page was not written again.");
}

// A device deleted from the device list: its activation goes.
void PCScanSettingsLogic::OnScanDeActivateOnDeviceDelete(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnScanDeActivateOnDeviceDelete");
    scope.Log(L"param ='" + data + L"'.");
    ScanActivationRecord record;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        record.FromParamText(data);
        if (credentials_.empty())
            LoadActivationList();
    }
    SetScanActivation(false, record);
    // A device that could not be told still takes its activation out of this user's files and
    // tasks: the device is gone from the list.
    if (getScanActivationStatus(record) && ActivateScanForCurrentDevice(record, false, true)) {
        std::lock_guard<std::recursive_mutex> l(lock_);
        lastActivationResult_ = L"TRUE";
    }
    answer = LastActivationResult();
}

// The device's record, authenticating itself, activated or deactivated by "doactivate".
void PCScanSettingsLogic::OnScanAutoActivate(std::wstring data, std::wstring& answer)
{
    (void)answer;
    PCScanTrace::Line(3, L"+PCScanSettingsLogic::OnScanAutoActivate");
    PCScanTrace::Line(3, L"   >> param ='" + data + L"'.");
    ScanActivationRecord record;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        record.FromParamText(data);
    }
    record.autoauth = true;
    std::wstring doActivate;
    XmlText::GetTagValue(data, L"doactivate", doActivate);
    SetScanActivation(doActivate == L"1", record);
}

// The page's unsaved check box state, for its next temporary rebuild.
void PCScanSettingsLogic::OnTempScanActivate(std::wstring data, std::wstring& answer)
{
    (void)answer;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnTempScanActivate");
    scope.Log(L"param ='" + data + L"'.");
    std::lock_guard<std::recursive_mutex> l(lock_);
    tempPageParams_.clear();
    XmlText::SetTagValue(tempPageParams_, L"scanactivation", data == L"1" ? L"1" : L"0");
}

// One mark per device of the list: activated scanner, other scanner, no scanner.
void PCScanSettingsLogic::OnGetSummary(std::wstring data, std::wstring& answer)
{
    (void)data;
    PCScanTrace::Line(3, L"+PCScanSettingsLogic::OnGetSummary");
    for (const DeviceData& device : deviceList(m_uiManager)) {
        if (device.devicecaps.bisscanner == 0) {
            answer += L"[N/A]";
            continue;
        }
        answer += TaskIdOf(ScanActivationFiles::DeviceKey(device)).empty() ? L"[No]" : L"[Yes]";
    }
    PCScanTrace::Line(3, L"  result = '" + answer + L"'.");
    PCScanTrace::Line(3, L"-PCScanSettingsLogic::OnGetSummary");
}

// Every eligible device of the list activated, the computer's name as its user.
void PCScanSettingsLogic::ActivateAllEligibleDevices()
{
    const std::vector<DeviceData> devices = deviceList(m_uiManager);
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        LoadActivationList();
        taskDataFilePath_ = FileUtil::GetAllUsersFolder() + L"/ScanConfig/tav.xml";
        FileUtil::CreateParentFolder(taskDataFilePath_);
    }
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    for (DeviceData device : devices) {
        const bool eligible = device.devicecaps.scan2pc != 0 &&
                              (device.bisfromspooler != 0 || device.bissilentinstall != 0) &&
                              device.isqvrsupported != 0 && device.status != 5;
        if (!eligible)
            continue;
        ScanActivationRecord record;
        {
            std::lock_guard<std::recursive_mutex> l(lock_);
            mgr->caps_.Load(m_uiManager, device);
            ScanActivationFiles::FillScanActivationRecord(device, record);
            record.autoauth = true;
            mgr->SetConfigFile(ScanActivationFiles::DeviceKey(device), L"");
            mgr->Load();
            if (!record.usb) {
                std::wstring name = computerName_ ? computerName_() : hostComputerName();
                const bool usable = isAscii(name) || mgr->caps_.IsLanguageSupported(L"KR") ||
                                    mgr->caps_.IsLanguageSupported(L"CP") ||
                                    mgr->caps_.IsLanguageSupported(L"CT");
                if (!usable)
                    continue;
                const auto longest = static_cast<std::size_t>(std::max(0, mgr->caps_.maxUserIdLength_));
                if (name.size() > longest)
                    name.resize(longest);
                std::wstring cred;
                XmlText::SetTagValue(cred, L"devicename", record.portorip);
                XmlText::SetTagValue(cred, L"userid", name);
                XmlText::SetTagValue(cred, L"password", L"");
                SetActivationCredentialsForDevice(cred);
            }
        }
        if (!getScanActivationStatus(record)) {
            const bool ok = ActivateScanForCurrentDevice(record, true, false);
            std::lock_guard<std::recursive_mutex> l(lock_);
            lastActivationResult_ = ok ? L"TRUE" : L"FALSE";
        }
        std::lock_guard<std::recursive_mutex> l(lock_);
        mgr->Save();
    }
}

// The "devicename" of the data, else the selected device's key.
std::wstring PCScanSettingsLogic::EventDeviceKey(const std::wstring& data)
{
    std::wstring key;
    XmlText::GetTagValue(data, L"devicename", key);
    if (!key.empty() || m_uiManager == nullptr)
        return key;
    DeviceData device;
    m_uiManager->GetSelectedDevice(&device);
    return ScanActivationFiles::DeviceKey(device);
}

// The fields the data carries, over the stored ones.
void PCScanSettingsLogic::StoreCredentials(const std::wstring& key, const std::wstring& data)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    ActivationCredentials& record = credentials_[key];
    XmlText::GetTagValue(data, L"userid", record.userid);
    std::wstring password;
    if (XmlText::GetTagValue(data, L"password", password)) {
        plat::wipeSecret(record.password);
        record.password = password;
    }
    plat::wipeSecret(password);
    XmlText::GetTagValue(data, L"uniqueid", record.uniqueid);
    SaveScanActivationData();
}

// Credentials of the data's device, else of the selected one.
void PCScanSettingsLogic::OnActivationCredSet(std::wstring data, std::wstring& answer)
{
    (void)answer;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnActivationCredSet");
    scope.Log(L"param = '" + withoutPassword(data) + L"'.");
    StoreCredentials(EventDeviceKey(data), data);
    plat::wipeSecret(data);
}

// Credentials of the "devicename" device only, into this user's credential list.
void PCScanSettingsLogic::SetActivationCredentialsForDevice(const std::wstring& data)
{
    std::wstring key;
    XmlText::GetTagValue(data, L"devicename", key);
    std::lock_guard<std::recursive_mutex> l(lock_);
    credentialFilePath_ = ScanActivationFiles::CredentialFilePath(FileUtil::GetAllUsersFolder());
    StoreCredentials(key, data);
}

// User id, PIN and unique id of the device; empty without a record.
void PCScanSettingsLogic::OnActivationCredGet(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnActivationCredGet");
    const std::wstring key = EventDeviceKey(data);
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (credentials_.empty())
        LoadActivationList();
    auto it = credentials_.find(key);
    if (it == credentials_.end())
        return;
    XmlText::SetTagValue(answer, L"userid", it->second.userid);
    XmlText::SetTagValue(answer, L"password", it->second.password);
    XmlText::SetTagValue(answer, L"uniqueid", it->second.uniqueid);
}

// Sets one field of a stored record from the element of that name.
void PCScanSettingsLogic::SetCredentialField(const std::wstring& data, const wchar_t* element,
                                             std::wstring ActivationCredentials::*field)
{
    const std::wstring key = EventDeviceKey(data);
    std::lock_guard<std::recursive_mutex> l(lock_);
    auto it = credentials_.find(key);
    if (it == credentials_.end())
        return;
    std::wstring value;
    XmlText::GetTagValue(data, element, value);
    it->second.*field = value;
    SaveScanActivationData();
}

// The instance id the device gave this PC's registration.
void PCScanSettingsLogic::OnActivationCredSetInstanceId(std::wstring data, std::wstring& answer)
{
    (void)answer;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnActivationCredSetInstanceId");
    scope.Log(L"param = '" + withoutPassword(data) + L"'.");
    SetCredentialField(data, L"instanceid", &ActivationCredentials::instanceid);
}

// The unique id of this PC's registration.
void PCScanSettingsLogic::OnActivationCredSetUniqueId(std::wstring data, std::wstring& answer)
{
    (void)answer;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnActivationCredSetUniqueId");
    scope.Log(L"param = '" + withoutPassword(data) + L"'.");
    SetCredentialField(data, L"uniqueid", &ActivationCredentials::uniqueid);
}

// The main application's credential dialog for a network device; the task follows the change.
void PCScanSettingsLogic::OnActivationCredChange(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnActivationCredChange");
    scope.Log(L"param = '" + withoutPassword(data) + L"'.");
    if (m_uiManager == nullptr)
        return;
    DeviceData device;
    m_uiManager->GetSelectedDevice(&device);
    if (device.isusb != 0)
        return;
    const std::wstring key = ScanActivationFiles::DeviceKey(device);
    ActivationCredentials before;
    ScanActivationRecord record;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        if (auto it = credentials_.find(key); it != credentials_.end())
            before = it->second;
        ScanActivationFiles::FillScanActivationRecord(device, record);
    }
    const int confirmed = Notify(L"SCAN_TO_PC_CRED_CHANGE", record.ToParamText());
    bool exists = false;
    std::wstring instanceId;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        if (auto it = credentials_.find(key); it != credentials_.end()) {
            exists = true;
            instanceId = it->second.instanceid;
        }
    }
    if ((confirmed == 1 && exists) || instanceId != before.instanceid)
        ModifyScanToPcTavTaskCredential(key);
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (auto it = credentials_.find(key); it != credentials_.end()) {
        if (confirmed != 1) {
            it->second.userid = before.userid;
            plat::wipeSecret(it->second.password);
            it->second.password = before.password;
        }
        answer = it->second.userid;
        SaveScanActivationData();
    }
    plat::wipeSecret(before.password);
}

// The longest user id and PIN the device takes.
void PCScanSettingsLogic::OnActivationCredGetAllowedLen(std::wstring data, std::wstring& answer)
{
    (void)data;
    std::lock_guard<std::recursive_mutex> l(lock_);
    const ScanDeviceCaps& caps = ScanProfileMgr::Instance()->caps_;
    XmlText::SetTagValue(answer, L"maxuseridlen", std::to_wstring(caps.maxUserIdLength_));
    XmlText::SetTagValue(answer, L"maxuserpinlen", std::to_wstring(caps.maxUserPinLength_));
}

// The finished worker's status; empty while none has finished.
void PCScanSettingsLogic::OnScannerStatusGet(std::wstring data, std::wstring& answer)
{
    (void)data;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnScannerStatusGet");
    answer = statusWorker_.Answer();
}

// A new worker when none runs: "true"; nothing while one runs.
void PCScanSettingsLogic::OnScannerStatusRefresh(std::wstring data, std::wstring& answer)
{
    (void)data;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnScannerStatusRefresh");
    if (StartStatusWorker())
        answer = L"true";
}

// The worker asks the UI manager.
bool PCScanSettingsLogic::StartStatusWorker()
{
    return statusWorker_.Start(m_uiManager);
}

// Removal: every user folder's recorded devices deactivated and its two files deleted.
// List rebuilt: every eligible device activated.
int PCScanSettingsLogic::HandleSetupRequest(int flag, const wchar_t* folders)
{
    if (flag != 0) {
        ActivateAllEligibleDevices();
        return 1;
    }
    for (const std::wstring& folder : folderList(folders)) {
        // The folder's own lists: another user's devices are that user's.
        LoadActivationList(folder);
        bool loaded = false;
        const std::wstring path = ScanActivationFiles::ActivatedDeviceFilePath(folder);
        for (const std::wstring& key : recordedDevices(path, loaded)) {
            ScanActivationRecord record;
            {
                std::lock_guard<std::recursive_mutex> l(lock_);
                auto it = activationRecords_.find(key);
                record = it != activationRecords_.end() ? it->second : ScanActivationRecord{};
                record.portorip = key;
            }
            ActivateScanForCurrentDevice(record, false, false);
        }
        FileUtil::DeleteFiles(path, true);
        FileUtil::DeleteFiles(folder + L"/ScanConfig/tav.xml", true);
    }
    LoadActivationList();
    return 1;
}

// Flag 1 is the first pass of an upgrade, flag 0 the second.
int PCScanSettingsLogic::HandleProfileRequest(int flag, const wchar_t* folders)
{
    return UpgradeUserData(flag != 0, folders != nullptr ? folders : L"");
}

// First pass: each folder's recorded tasks removed, the list kept and marked. Second pass: a task
// made again for each recorded device that has none, its profiles saved.
int PCScanSettingsLogic::UpgradeUserData(bool firstPass, const std::wstring& folders)
{
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    for (const std::wstring& folder : folderList(folders.c_str())) {
        bool loaded = false;
        const std::vector<std::wstring> keys =
            recordedDevices(ScanActivationFiles::ActivatedDeviceFilePath(folder), loaded);
        LoadActivationList(folder);
        const ActivationRecordMap kept = ActivationRecords();
        for (const std::wstring& key : keys) {
            ScanActivationRecord record;
            {
                std::lock_guard<std::recursive_mutex> l(lock_);
                auto it = activationRecords_.find(key);
                record = it != activationRecords_.end() ? it->second : ScanActivationRecord{};
                record.portorip = key;
                if (!firstPass) {
                    mgr->SetConfigFile(key, folder);
                    mgr->Load();
                }
            }
            if (firstPass)
                ActivateScanForCurrentDevice(record, false, true);
            else if (TaskIdOf(key).empty())
                ActivateScanForCurrentDevice(record, true, true);
            if (!firstPass) {
                std::lock_guard<std::recursive_mutex> l(lock_);
                mgr->Save();
            }
        }
        if (loaded) {
            std::lock_guard<std::recursive_mutex> l(lock_);
            if (firstPass)
                activationRecords_ = kept;
            SaveScanActivatedDeviceInfo(firstPass);
        }
        if (!firstPass)
            FileUtil::DeleteFiles(folder + L"/pcscanconfig.xml", true);
    }
    LoadActivationList();
    return 1;
}
