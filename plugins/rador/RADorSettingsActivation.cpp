// The registration of this PC with a device for fax to PC: the device-task server's task with its
// monitor and action records, the three activation maps and their files, the activation and
// credential events, and the uninstall and upgrade hooks.
#include "RADorSettingsLogic.h"

#include "RaDorTrace.h"
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "common/StringUtil.h"
#include "common/TavRecordWriter.h"
#include "common/TavTaskManager.h"
#include "common/TextUtil.h"
#include "common/XmlText.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <vector>

namespace {

constexpr ULONG kMonitorBuffer = 4096;
constexpr ULONG kActionBuffer = 2048;
constexpr ULONG kCreateFlags = 128;
constexpr std::uint32_t kSnmpMonitorType = 0x30000;
constexpr std::uint32_t kUsbMonitorType = 0x20001;
constexpr std::uint32_t kUsbVendorGetCommand = 0x22003C;
constexpr std::size_t kObjectIdOffset = 464;
constexpr std::size_t kObjectIdBytes = 256;
constexpr BYTE kFaxCommand[3] = {0xF3, 0x00, 0x00};

// A tag's value of flat page data; empty when the tag is missing.
std::wstring tagOf(const std::wstring& data, const wchar_t* name)
{
    std::wstring value;
    XmlText::GetTagValue(data, name, value);
    return value;
}

// A task id text as an unsigned decimal number; 0 when it is none.
ULONG taskNumber(const std::wstring& text)
{
    return static_cast<ULONG>(std::wcstoul(text.c_str(), nullptr, 10));
}

// The non-empty folders of a "|"-separated list, in order.
std::vector<std::wstring> folderList(const std::wstring& list)
{
    std::vector<std::wstring> folders;
    for (const std::wstring& folder : StringUtil::Split(list, L"|"))
        if (!folder.empty())
            folders.push_back(folder);
    return folders;
}

// Whether a task deletion took the task away (a task the server no longer knows is gone too).
bool deleted(HRESULT hr)
{
    return SUCCEEDED(hr) || hr == HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

// Whether the task is a fax-to-PC task: a network record naming the fax object, or a USB record
// sending the fax command.
bool isFaxTask(ITavTaskManager* manager, ULONG taskId)
{
    ComPtr<ITavTaskInfo> info;
    if (taskId == 0 || FAILED(manager->GetTaskInfo(taskId, info.put())) || !info)
        return false;
    std::vector<BYTE> record(kMonitorBuffer, 0);
    ULONG size = 0;
    if (FAILED(info->GetMonitor(kMonitorBuffer, record.data(), &size)) || size < 12)
        return false;
    std::uint32_t type = 0;
    std::memcpy(&type, record.data() + 4, 4);
    if (type == kSnmpMonitorType && size >= RADorSettingsLogic::kSnmpRecordSize) {
        const char* oid = reinterpret_cast<const char*>(record.data() + kObjectIdOffset);
        return std::strncmp(oid, RADorSettingsLogic::kFaxObjectId,
                            std::strlen(RADorSettingsLogic::kFaxObjectId)) == 0;
    }
    if (type == kUsbMonitorType && size >= RADorSettingsLogic::kUsbRecordSize)
        return std::memcmp(record.data() + 1072, kFaxCommand, 3) == 0;
    return false;
}

} // namespace

// The task map from the user's tav.xml; a missing file is not made.
void RADorSettingsLogic::LoadTavActivationData()
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::LoadTavActivationData");
    LoadActivationMapsIn(FileUtil::GetAllUsersFolder(), true, false, false);
}

// The task map into its file.
void RADorSettingsLogic::SaveTavActivationData()
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::SaveTavActivationData");
    if (!taskFilePath_.empty())
        TavDataFile::Save(taskFilePath_, taskMap_);
}

// The credential map from the user's list; a missing list is made empty.
void RADorSettingsLogic::LoadActivationCredInfo()
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::LoadActivationCredInfo");
    LoadActivationMapsIn(FileUtil::GetAllUsersFolder(), false, true, false);
}

// The credential map into its file.
void RADorSettingsLogic::SaveFaxActivationData()
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::SaveFaxActivationData");
    if (!credentialFilePath_.empty())
        FaxActivationFiles::SaveCredentials(credentialFilePath_, credentialMap_);
}

// The activated-device map from the user's list; a missing list is made empty.
void RADorSettingsLogic::LoadFaxActivatedDeviceInfo()
{
    LoadActivationMapsIn(FileUtil::GetAllUsersFolder(), false, false, true);
}

// The activated-device map into its file.
void RADorSettingsLogic::SaveFaxActivatedDeviceInfo()
{
    if (activatedDeviceFilePath_.empty())
        activatedDeviceFilePath_ = FaxActivationFiles::DeviceFilePath(FileUtil::GetAllUsersFolder());
    FaxActivationFiles::SaveDevices(activatedDeviceFilePath_, activatedDeviceMap_);
}

// The chosen maps from a data folder's "FaxConfig", their paths kept for the writes.
void RADorSettingsLogic::LoadActivationMapsIn(const std::wstring& folder, bool tasks, bool credentials,
                                              bool devices)
{
    if (tasks) {
        taskFilePath_ = FaxActivationFiles::TaskFilePath(folder);
        TavDataFile::Load(taskFilePath_, taskMap_);
    }
    if (credentials) {
        credentialFilePath_ = FaxActivationFiles::CredentialFilePath(folder);
        FaxActivationFiles::LoadCredentials(credentialFilePath_, credentialMap_);
    }
    if (devices) {
        activatedDeviceFilePath_ = FaxActivationFiles::DeviceFilePath(folder);
        FaxActivationFiles::LoadDevices(activatedDeviceFilePath_, activatedDeviceMap_);
    }
}

// The selected device's key in the task map, any letter case.
bool RADorSettingsLogic::getFaxActivationStatus()
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::getFaxActivationStatus");
    DeviceData device;
    if (m_uiManager != nullptr)
        m_uiManager->GetSelectedDevice(&device);
    const bool activated = FaxActivationFiles::FindNoCase(taskMap_, DeviceKey(device)) != taskMap_.end();
    trace.Log(std::wstring(L"activatedd = ") + (activated ? L"true" : L"false"));
    return activated;
}

// The main application set the device's option: the task made or removed unless it already is.
void RADorSettingsLogic::OnFaxActivate(std::wstring data, std::wstring& answer)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnFaxActivate");
    trace.Log(L" param = '" + data + L"'.");
    answer = L"FALSE";
    const bool activate = tagOf(data, L"activate") == L"1";
    const bool activated = getFaxActivationStatus();
    if (!activate && !activated) {
        trace.Log(L"Already de-activated.");
        return;
    }
    if (activate && activated) {
        answer = L"TRUE";
        trace.Log(L"Already activated.");
        return;
    }
    DeviceData device;
    if (m_uiManager != nullptr)
        m_uiManager->GetSelectedDevice(&device);
    if (ActivateFaxForDevice(device, activate, data) == 1)
        answer = L"TRUE";
}

// The lists read afresh, the device's task deleted with its records, then its receiving off in the
// settings; "TRUE" when nothing of it is left.
void RADorSettingsLogic::OnFaxDeActivateOnDeviceDelete(std::wstring data, std::wstring& answer)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnFaxDeActivateOnDeviceDelete");
    trace.Log(L" param = '" + data + L"'.");
    answer = L"FALSE";
    const std::wstring key = tagOf(data, L"portorip");
    if (key.empty() || settings_ == nullptr)
        return;
    LoadTavActivationData();
    LoadFaxActivatedDeviceInfo();
    const std::wstring lower = plat::toLowerAscii(key);
    settings_->Load();
    const bool task = FaxActivationFiles::FindNoCase(taskMap_, key) != taskMap_.end();
    const auto& receiving = settings_->receivingDevices_;
    // The device, selected or not, is told to drop this computer where it answers as itself; one
    // that cannot be told still takes its task and receiving here.
    if ((task || std::find(receiving.begin(), receiving.end(), lower) != receiving.end()) &&
        m_uiManager != nullptr && m_uiManager->NotifyManager(L"FAX_TO_PC_DEREGISTER", data.c_str()) != 1)
        trace.Log(L"The device was not told to drop the registration.");
    if (task && !DeleteFaxTaskForDevice(key))
        return;
    settings_->receivingDevices_.remove(lower);
    if (plat::toLowerAscii(settings_->currentDevice_) == lower)
        settings_->currentReceiving_ = 0;
    confirmed_.erase(lower);
    if (settings_->Save())
        answer = L"TRUE";
}

// Creates the device's task and records it, or deletes the recorded one; 1 when done.
int RADorSettingsLogic::ActivateFaxForDevice(const DeviceData& device, bool activate,
                                             const std::wstring& data)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::ActivateFaxForDevice");
    const std::wstring key = DeviceKey(device);
    ComPtr<ITavTaskManager> manager;
    if (FAILED(CreateTavTaskManager(manager)) || !manager)
        return 0;
    if (activate) {
        std::vector<BYTE> monitor(kMonitorBuffer, 0), action(kActionBuffer, 0);
        ULONG monitorSize = kMonitorBuffer, actionSize = kActionBuffer;
        bool filled = false;
        if (device.isusb != 0) {
            filled = FillTavUSBMonitor(device, monitor.data(), &monitorSize);
        } else {
            std::wstring instance = tagOf(data, L"instanceid");
            if (instance.empty()) {
                instance = L"1";
                auto it = FaxActivationFiles::Find(credentialMap_, key);
                if (it != credentialMap_.end() && !it->second.instanceid.empty())
                    instance = it->second.instanceid;
            }
            filled = FillTavSNMPMonitorForFax(device, instance, monitor.data(), &monitorSize);
        }
        ULONG taskId = 0;
        if (!filled || !FillTavInvokeActionForFax(action.data(), &actionSize) ||
            FAILED(manager->CreateTask(kCreateFlags, monitorSize, monitor.data(), actionSize, action.data(),
                                       &taskId)))
            return 0;
        taskMap_[key] = std::to_wstring(taskId);
        activatedDeviceMap_[key] = device;
        SaveTavActivationData();
        SaveFaxActivatedDeviceInfo();
        return 1;
    }
    auto it = FaxActivationFiles::FindNoCase(taskMap_, key);
    if (it == taskMap_.end() || it->second.empty())
        return 0;
    if (!deleted(manager->DeleteTask(taskNumber(it->second))))
        return 0;
    taskMap_.erase(it);
    if (auto device = FaxActivationFiles::Find(activatedDeviceMap_, key); device != activatedDeviceMap_.end())
        activatedDeviceMap_.erase(device);
    SaveTavActivationData();
    SaveFaxActivatedDeviceInfo();
    return 1;
}

// The device's recorded task deleted and forgotten; false when there is none or it stays.
bool RADorSettingsLogic::DeleteFaxTaskForDevice(const std::wstring& key)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::DeleteFaxTaskForDevice");
    auto it = FaxActivationFiles::FindNoCase(taskMap_, key);
    if (it == taskMap_.end() || it->second.empty())
        return false;
    ComPtr<ITavTaskManager> manager;
    if (FAILED(CreateTavTaskManager(manager)) || !manager ||
        !deleted(manager->DeleteTask(taskNumber(it->second))))
        return false;
    taskMap_.erase(it);
    if (auto device = FaxActivationFiles::Find(activatedDeviceMap_, key); device != activatedDeviceMap_.end())
        activatedDeviceMap_.erase(device);
    SaveTavActivationData();
    SaveFaxActivatedDeviceInfo();
    return true;
}

// A recorded USB device switched off at the device, then its task deleted. Always 1.
int RADorSettingsLogic::RevokeFaxForDevice(const std::wstring& key)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::RevokeFaxForDevice");
    if (FaxActivationFiles::Find(activatedDeviceMap_, key) != activatedDeviceMap_.end() &&
        NotifyFaxSettingChange(L"0") != 0)
        DeleteFaxTaskForDevice(key);
    return 1;
}

// The task's object id rewritten with the new instance id; the task keeps its number.
HRESULT RADorSettingsLogic::ChangeInstanceIdInFaxTask(ULONG taskId, const std::wstring& instanceId)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::ChangeInstanceIdInFaxTask");
    ComPtr<ITavTaskManager> manager;
    if (taskId == 0 || FAILED(CreateTavTaskManager(manager)) || !manager)
        return E_FAIL;
    ComPtr<ITavTaskInfo> info;
    HRESULT hr = manager->GetTaskInfo(taskId, info.put());
    if (FAILED(hr) || !info)
        return FAILED(hr) ? hr : E_FAIL;
    info->Stop();
    std::vector<BYTE> record(kMonitorBuffer, 0);
    ULONG size = 0;
    std::uint32_t type = 0;
    if (SUCCEEDED(info->GetMonitor(kMonitorBuffer, record.data(), &size)) && size >= kSnmpRecordSize &&
        size <= kMonitorBuffer) {
        std::memcpy(&type, record.data() + 4, 4);
        if (type == kSnmpMonitorType) {
            TavRecordWriter field(record.data() + kObjectIdOffset, kObjectIdBytes);
            field.Narrow(0, kObjectIdBytes, std::string(kFaxObjectId) + plat::toUtf8(instanceId));
            info->SetMonitor(size, record.data());
        }
    }
    info->Start();
    return info->Save();
}

// The network record: the device's agent address, the community, the fax object of the instance.
bool RADorSettingsLogic::FillTavSNMPMonitorForFax(const DeviceData& device, const std::wstring& instanceId,
                                                  BYTE* buffer, ULONG* size)
{
    if (buffer == nullptr || size == nullptr || *size < kSnmpRecordSize)
        return false;
    std::wstring community = m_uiManager != nullptr ? m_uiManager->GetSnmpCommunityName() : std::wstring();
    if (community.empty())
        community = L"public";
    const std::wstring agent = device.displayhostname != 0 ? device.hostname : device.ipaddress;
    TavRecordWriter w(buffer, kSnmpRecordSize);
    w.U32(0, 0x10001);
    w.U32(4, kSnmpMonitorType);
    w.U32(8, 0x20000);
    w.U32(52, 3000);
    w.Narrow(56, 256, plat::toUtf8(agent));
    w.Narrow(316, 128, plat::toUtf8(community));
    w.U32(452, 10);
    w.Narrow(kObjectIdOffset, kObjectIdBytes, std::string(kFaxObjectId) + plat::toUtf8(instanceId));
    w.U32(720, 0x40004);
    w.U8(724, 1);
    w.U8(980, 7);
    *size = kSnmpRecordSize;
    return w.Ok();
}

// The USB record: the device's identity and model, its port and the fax status command. Without a
// capability document (an upgrade run) the identity and model come from the device record.
bool RADorSettingsLogic::FillTavUSBMonitor(const DeviceData& device, BYTE* buffer, ULONG* size)
{
    if (buffer == nullptr || size == nullptr || *size < kUsbRecordSize)
        return false;
    std::uint32_t identity = TextUtil::ParseHex(capability_.VidPid);
    std::wstring model = capability_.MDL;
    if (capability_.document.empty()) {
        identity = (static_cast<std::uint32_t>(device.vendorid) << 16) | device.productid;
        model = device.modelname;
    }
    TavRecordWriter w(buffer, kUsbRecordSize);
    w.U32(0, 0x10000);
    w.U32(4, kUsbMonitorType);
    w.U32(12, 3000);
    w.U32(32, identity);
    w.Wide(40, 256, model);
    w.Wide(552, 256, device.portname);
    w.U32(1064, kUsbVendorGetCommand);
    w.U32(1068, 3);
    w.Bytes(1072, kFaxCommand, 3);
    w.U32(1328, 8);
    w.U8(1590, 0xFF);
    w.U8(1591, 0xFF);
    *size = kUsbRecordSize;
    return w.Ok();
}

// The action record naming the product and the callback class; false for a missing or null class.
bool RADorSettingsLogic::FillTavInvokeActionForFax(BYTE* buffer, ULONG* size)
{
    if (buffer == nullptr || size == nullptr || *size < kActionRecordSize || settings_ == nullptr)
        return false;
    const auto clsid = plat::com::parseGuid(settings_->callbackClassId_);
    if (!clsid || *clsid == GUID_NULL)
        return false;
    TavRecordWriter w(buffer, kActionRecordSize);
    w.U32(0, 0x10000);
    w.U32(4, 0x10000);
    w.U32(8, 0);
    w.Guid(12, GUID_WEX_PRODUCT);
    w.Guid(28, *clsid);
    *size = kActionRecordSize;
    return w.Ok();
}

// The user, registration and instance ids the data gives, for the selected device.
void RADorSettingsLogic::OnActivationCredSet(std::wstring data, std::wstring& answer)
{
    (void)answer;
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnActivationCredSet");
    trace.Log(L"param = '" + data + L"'");
    DeviceData device;
    if (m_uiManager != nullptr)
        m_uiManager->GetSelectedDevice(&device);
    FaxActivationCredentials& record = credentialMap_[DeviceKey(device)];
    std::wstring value;
    if (XmlText::GetTagValue(data, L"userid", value))
        record.userid = value;
    if (XmlText::GetTagValue(data, L"uniqueid", value))
        record.uniqueid = value;
    if (XmlText::GetTagValue(data, L"instanceid", value))
        record.instanceid = value;
    SaveFaxActivationData();
}

// The selected device's three ids as flat elements; nothing when it has no record.
void RADorSettingsLogic::OnActivationCredGet(std::wstring data, std::wstring& answer)
{
    (void)data;
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnActivationCredGet");
    DeviceData device;
    if (m_uiManager != nullptr)
        m_uiManager->GetSelectedDevice(&device);
    auto it = credentialMap_.find(DeviceKey(device));
    if (it == credentialMap_.end()) {
        trace.Log(L" Can no get fax activation credentials.");
        return;
    }
    answer = XmlText::MakeTag(L"userid", it->second.userid) +
             XmlText::MakeTag(L"uniqueid", it->second.uniqueid) +
             XmlText::MakeTag(L"instanceid", it->second.instanceid);
    trace.LogReturnValue(answer);
}

// The device the data names, else the selected one.
std::wstring RADorSettingsLogic::NamedDeviceKey(const std::wstring& data)
{
    std::wstring key = tagOf(data, L"devicename");
    if (key.empty()) {
        DeviceData device;
        if (m_uiManager != nullptr)
            m_uiManager->GetSelectedDevice(&device);
        key = DeviceKey(device);
    }
    return key;
}

// A new instance id stored; a changed one rewrites the device's task.
void RADorSettingsLogic::OnActivationCredSetInstanceId(std::wstring data, std::wstring& answer)
{
    (void)answer;
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnActivationCredSetInstanceId");
    trace.Log(L"param = '" + data + L"'.");
    const std::wstring key = NamedDeviceKey(data);
    auto it = credentialMap_.find(key);
    if (it == credentialMap_.end())
        return;
    const std::wstring instance = tagOf(data, L"instanceid");
    if (!it->second.instanceid.empty() && it->second.instanceid != instance) {
        LoadTavActivationData();
        auto task = FaxActivationFiles::FindNoCase(taskMap_, key);
        if (task != taskMap_.end() && !task->second.empty())
            ChangeInstanceIdInFaxTask(taskNumber(task->second), instance);
    }
    it->second.instanceid = instance;
    SaveFaxActivationData();
}

// A new registration id for a device that has a record.
void RADorSettingsLogic::OnActivationCredSetUniqueId(std::wstring data, std::wstring& answer)
{
    (void)answer;
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnActivationCredSetUniqueId");
    auto it = credentialMap_.find(NamedDeviceKey(data));
    if (it == credentialMap_.end())
        return;
    it->second.uniqueid = tagOf(data, L"uniqueid");
    SaveFaxActivationData();
}

// Uninstall: every listed user's fax tasks deleted with the task and settings files.
int RADorSettingsLogic::CleanUpUserData(int flag, const std::wstring& userFolders)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::CleanUpUserData");
    if (flag != 0)
        return 1;
    DeleteListedTasks(userFolders, true);
    return 1;
}

// The fax tasks each folder's tav.xml names deleted (only tasks that are fax-to-PC tasks), then its
// task file and, when asked, its settings file.
void RADorSettingsLogic::DeleteListedTasks(const std::wstring& userFolders, bool settingsToo)
{
    ComPtr<ITavTaskManager> manager;
    if (FAILED(CreateTavTaskManager(manager)) || !manager)
        return;
    for (const std::wstring& folder : folderList(userFolders)) {
        TavDataFile::TaskMap tasks;
        if (TavDataFile::Load(FaxActivationFiles::TaskFilePath(folder), tasks))
            for (const auto& entry : tasks) {
                const ULONG id = taskNumber(entry.second);
                if (isFaxTask(manager.get(), id))
                    manager->DeleteTask(id);
            }
        FileUtil::DeleteFiles(FaxActivationFiles::TaskFilePath(folder), true);
        if (settingsToo)
            FileUtil::DeleteFiles(folder + L"/FaxConfig/pcfaxconfig.xml", true);
    }
}

// Before an upgrade the tasks and task files go; after it each folder's recorded devices get new
// tasks from that folder's own records.
int RADorSettingsLogic::UpgradeUserData(int flag, const std::wstring& userFolders)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::UpgradeUserData");
    if (flag != 0) {
        DeleteListedTasks(userFolders, false);
        return 1;
    }
    for (const std::wstring& folder : folderList(userFolders)) {
        LoadActivationMapsIn(folder, true, true, true);
        auto parsed = plat::xml::parseFile(std::filesystem::path(plat::toUtf8(activatedDeviceFilePath_)));
        if (parsed) {
            for (xmlNode* node : plat::xml::selectAll(parsed.doc.get(), "/activationlist/device")) {
                if (settings_ != nullptr)
                    settings_->Load();
                const std::wstring key = plat::fromUtf8(plat::xml::textOf(node));
                auto it = activatedDeviceMap_.find(key);
                const DeviceData device = it != activatedDeviceMap_.end() ? it->second : DeviceData();
                ActivateFaxForDevice(device, true, L"");
            }
        }
        SaveFaxActivatedDeviceInfo();
    }
    LoadActivationMapsIn(FileUtil::GetAllUsersFolder(), true, true, true);
    return 1;
}
