// The registration monitor's six files: their readers, their exact texts and their writers.
#include "RegistrationMonitor.h"

#include "ActivationEntry.h"
#include "common/ActivationListFile.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/TextUtil.h"
#include "pcscan/ScanActivationFiles.h"

#include <plat/secret.h>
#include <plat/text.h>

#include <optional>

namespace tandry {

namespace {

std::wstring dataFolder()
{
    return FileUtil::GetAllUsersFolder();
}

std::wstring scanTaskPath()
{
    return dataFolder() + L"/ScanConfig/tav.xml";
}

std::wstring faxTaskPath()
{
    return FaxActivationFiles::TaskFilePath(dataFolder());
}

std::uint16_t hexOf(const xmlNode* n, const wchar_t* name)
{
    return static_cast<std::uint16_t>(TextUtil::ParseHex(ActivationListFile::AttributeOf(n, name)));
}

} // namespace

// The scan credential list into the monitor's.
bool ScanToPCMonitor::LoadNWScanActivationData()
{
    TavDebugLog(L"Start : ScanToPCMonitor::LoadNWScanActivationData()");
    credentials_.clear();
    const bool loaded =
        ActivationListFile::Read(ScanActivationFiles::CredentialFilePath(dataFolder()), [this](xmlNode* n) {
            ScanCredentialRecord r;
            r.port = ActivationListFile::PortOf(n);
            r.userid = ActivationListFile::AttributeOf(n, L"userid");
            r.password = ActivationListFile::AttributeOf(n, L"password");
            r.instanceid = ActivationListFile::AttributeOf(n, L"instanceid");
            r.uniqueid = ActivationListFile::AttributeOf(n, L"uniqueid");
            TavDebugLog(L"Loaded cred info for device = " + r.port);
            credentials_.push_back(std::move(r));
        });
    TavDebugLog(L"End : ScanToPCMonitor::LoadNWScanActivationData()");
    return loaded;
}

// The scan task map into the monitor's.
bool ScanToPCMonitor::LoadTavTaskStatus()
{
    TavDebugLog(L"Start : ScanToPCMonitor::LoadTavTaskStatus()");
    const bool loaded = TavDataFile::Load(scanTaskPath(), tasks_);
    for (const auto& [key, id] : tasks_)
        TavDebugLog(L"Loaded tav task info ip = " + key + L"   taskid = " + id);
    TavDebugLog(L"End : ScanToPCMonitor::LoadTavTaskStatus()");
    return loaded;
}

// The fax credential list by the plug-in's reader.
bool ScanToPCMonitor::LoadFax2PC_RegistrationInfo(FaxCredentialMap& credentials)
{
    TavDebugLog(L"Start : ScanToPCMonitor::LoadFax2PC_RegistrationInfo()");
    credentials.clear();
    std::string bytes;
    const bool loaded = MsXmlWrapper::ReadFile(FaxActivationFiles::CredentialFilePath(dataFolder()), bytes) &&
                        FaxActivationFiles::ReadCredentials(bytes, credentials);
    for (const auto& entry : credentials)
        TavDebugLog(L"Loaded fax cred info for device = " + entry.first);
    TavDebugLog(L"End : ScanToPCMonitor::LoadFax2PC_RegistrationInfo()");
    return loaded;
}

// The scan activated-device list: flags "1" only, USB ids in hexadecimal.
bool ScanToPCMonitor::LoadScanActivatedDeviceInfo(ScanActivatedDeviceList& devices, bool& isUpdate)
{
    devices.clear();
    isUpdate = false;
    std::wstring update;
    const bool loaded = ActivationListFile::Read(
        ScanActivationFiles::ActivatedDeviceFilePath(dataFolder()),
        [&](xmlNode* n) {
            ScanActivatedDeviceRecord r;
            r.is_autoauthenticate = ActivationListFile::AttributeOf(n, L"is_autoauthenticate") == L"1";
            r.is_usb = ActivationListFile::AttributeOf(n, L"is_usb") == L"1";
            r.nonelcd = ActivationListFile::AttributeOf(n, L"nonelcd") == L"1";
            r.model = ActivationListFile::AttributeOf(n, L"model");
            r.vid = hexOf(n, L"vid");
            r.pid = hexOf(n, L"pid");
            r.port = ActivationListFile::PortOf(n);
            TavDebugLog(L"Loaded dev info for device = " + r.port);
            devices.push_back(std::move(r));
        },
        &update);
    isUpdate = update == L"1";
    return loaded;
}

// The fax activated-device list by the plug-in's reader: USB unless is_usb is "0".
bool ScanToPCMonitor::LoadFaxActivatedDeviceInfo(FaxDeviceMap& devices)
{
    devices.clear();
    std::string bytes;
    const bool loaded = MsXmlWrapper::ReadFile(FaxActivationFiles::DeviceFilePath(dataFolder()), bytes) &&
                        FaxActivationFiles::ReadDevices(bytes, devices);
    for (const auto& entry : devices)
        TavDebugLog(L"Loaded dev info for device = " + entry.first);
    return loaded;
}

// The fax task map.
bool ScanToPCMonitor::LoadFaxTavTaskStatus(TaskMap& tasks)
{
    return TavDataFile::Load(faxTaskPath(), tasks);
}

// The records not dropped, each PIN as it was stored (one stored in the clear protected now).
std::wstring ScanToPCMonitor::ScanCredentialText(const ScanCredentialList& credentials)
{
    std::wstring devices;
    for (const ScanCredentialRecord& r : credentials) {
        if (r.drop)
            continue;
        std::wstring password = r.password;
        if (!password.empty() && !plat::isProtectedSecret(password)) {
            std::optional<std::wstring> sealed =
                plat::protectSecret(password, ScanActivationFiles::PasswordBinding(r.port));
            plat::wipeSecret(password);
            if (!sealed)
                return {};
            password = *sealed;
        }
        devices +=
            ScanActivationFiles::CredentialElement(r.port, r.userid, password, r.instanceid, r.uniqueid);
    }
    return ActivationListFile::Text(devices);
}

// The records not dropped, with the list's isupdate flag.
std::wstring ScanToPCMonitor::ScanActivatedDeviceText(const ScanActivatedDeviceList& devices, bool isUpdate)
{
    std::wstring text;
    for (const ScanActivatedDeviceRecord& r : devices)
        if (!r.drop)
            text += ScanActivationFiles::ActivatedDeviceElement(r.port, r.is_autoauthenticate, r.is_usb,
                                                                r.nonelcd, r.model, TextUtil::WriteHex(r.vid),
                                                                TextUtil::WriteHex(r.pid));
    return ActivationListFile::Text(text, isUpdate ? L"1" : L"0");
}

// The monitor's credential list.
bool ScanToPCMonitor::SaveScanActivationCred() const
{
    const std::wstring text = ScanCredentialText(credentials_);
    return !text.empty() &&
           ActivationListFile::Save(ScanActivationFiles::CredentialFilePath(dataFolder()), text);
}

// The monitor's scan task map.
bool ScanToPCMonitor::SaveTavInfo() const
{
    const bool saved = TavDataFile::Save(scanTaskPath(), tasks_);
    if (saved)
        TavDebugLog(L"End : ScanToPCMonitor::SaveTavInfo() tav.xml updated");
    return saved;
}

// A fax task map.
bool ScanToPCMonitor::SaveFaxTavInfo(const TaskMap& tasks)
{
    return TavDataFile::Save(faxTaskPath(), tasks);
}

// A scan activated-device list.
bool ScanToPCMonitor::SaveScanActivatedDeviceInfo(const ScanActivatedDeviceList& devices, bool isUpdate)
{
    return ActivationListFile::Save(ScanActivationFiles::ActivatedDeviceFilePath(dataFolder()),
                                    ScanActivatedDeviceText(devices, isUpdate));
}

// A fax activated-device list.
bool ScanToPCMonitor::SaveFaxActivatedDeviceInfo(const FaxDeviceMap& devices)
{
    return FaxActivationFiles::SaveDevices(FaxActivationFiles::DeviceFilePath(dataFolder()), devices);
}

// Both ports lower-cased, then compared.
ScanActivatedDeviceRecord* ScanToPCMonitor::FindScanActivatedDevice(ScanActivatedDeviceList& devices,
                                                                    const std::wstring& port)
{
    for (ScanActivatedDeviceRecord& r : devices)
        if (StringUtil::CompareNoCase(r.port, port) == 0)
            return &r;
    return nullptr;
}

// The PIN opened under its binding, digested, the opened text wiped.
bool ScanToPCMonitor::PinText(const ScanCredentialRecord& record, std::wstring& pin)
{
    pin.clear();
    if (record.password.empty())
        return true;
    std::optional<std::wstring> opened =
        plat::openSecret(record.password, ScanActivationFiles::PasswordBinding(record.port));
    if (!opened)
        return false;
    pin = PinDigest(*opened);
    plat::wipeSecret(*opened);
    return true;
}

} // namespace tandry
