#include "pcscan/ScanActivationFiles.h"

#include "common/ActivationListFile.h"
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/TextUtil.h"
#include "pcscan/ScanProfileMgr.h"

#include <plat/secret.h>
#include <plat/text.h>
#include <plat/xml.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>

namespace ScanActivationFiles {

namespace {

// The file's document, or a missing file made empty with its folders; a damaged one is kept aside
// first, so the next save does not overwrite the other devices' records.
bool loadList(const std::wstring& path, const std::function<void(xmlNode*)>& read)
{
    MsXmlWrapper doc(path, true);
    if (!doc.IsLoaded()) {
        FileUtil::KeepDamagedAside(path);
        const std::filesystem::path file(plat::toUtf8(path));
        std::error_code ec;
        if (!path.empty() && !std::filesystem::exists(file, ec) && FileUtil::CreateParentFolder(path))
            std::ofstream(file, std::ios::binary | std::ios::app);
        return false;
    }
    for (xmlNode* n = doc.SelectFirst(L"/activationlist/device"); n != nullptr; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            read(n);
    return true;
}

// An attribute, empty when missing.
std::wstring attributeOf(xmlNode* n, const wchar_t* name)
{
    std::wstring v;
    MsXmlWrapper::GetAttribute(n, name, v);
    return v;
}

using ActivationListFile::Attribute;

} // namespace

// The credential list's path.
std::wstring CredentialFilePath(const std::wstring& dataFolder)
{
    return dataFolder + L"/ScanConfig/pcscanactivationcred.xml";
}

// The activated-device list's path.
std::wstring ActivatedDeviceFilePath(const std::wstring& dataFolder)
{
    return dataFolder + L"/ScanConfig/ScanActivatedDeviceInfo.xml";
}

// What a device's PIN is bound to.
std::wstring PasswordBinding(const std::wstring& deviceKey)
{
    return L"pcscanactivationcred.xml/" + deviceKey;
}

// One record per device element; a later element of the same device wins.
bool LoadCredentials(const std::wstring& path, ActivationCredentialMap& map)
{
    map.clear();
    return loadList(path, [&](xmlNode* n) {
        const std::wstring key = plat::fromUtf8(plat::xml::textOf(n));
        ActivationCredentials c;
        c.userid = attributeOf(n, L"userid");
        c.password = plat::unprotectSecret(attributeOf(n, L"password"), PasswordBinding(key));
        c.instanceid = attributeOf(n, L"instanceid");
        c.uniqueid = attributeOf(n, L"uniqueid");
        map[key] = std::move(c);
    });
}

// One record per device element, its key as written.
bool LoadActivatedDevices(const std::wstring& path, ActivationRecordMap& map)
{
    map.clear();
    return loadList(path, [&](xmlNode* n) {
        ScanActivationRecord r;
        r.autoauth = attributeOf(n, L"is_autoauthenticate") == L"1";
        r.usb = attributeOf(n, L"is_usb") != L"0";
        r.isDeviceLCD = attributeOf(n, L"nonelcd") != L"1";
        r.model = attributeOf(n, L"model");
        r.vid = attributeOf(n, L"vid");
        r.pid = attributeOf(n, L"pid");
        r.portorip = plat::fromUtf8(plat::xml::textOf(n));
        map[r.portorip] = r;
    });
}

// The four attributes per device, the PIN protected.
bool SaveCredentials(const std::wstring& path, const ActivationCredentialMap& map)
{
    std::wstring devices;
    for (const auto& [key, c] : map) {
        std::optional<std::wstring> pin = plat::protectSecret(c.password, PasswordBinding(key));
        if (!pin)
            return false;
        devices += CredentialElement(key, c.userid, *pin, c.instanceid, c.uniqueid);
    }
    return ActivationListFile::Save(path, ActivationListFile::Text(devices));
}

// The six attributes per device, the key in capitals, and whether the upgrade wrote it.
bool SaveActivatedDevices(const std::wstring& path, const ActivationRecordMap& map, bool isUpdate)
{
    std::wstring devices;
    for (const auto& [key, r] : map) {
        std::wstring upper = key;
        StringUtil::ToUpper(upper);
        devices += ActivatedDeviceElement(upper, r.autoauth, r.usb, !r.isDeviceLCD, r.model, r.vid, r.pid);
    }
    return ActivationListFile::Save(path, ActivationListFile::Text(devices, isUpdate ? L"1" : L"0"));
}

// The four attributes in their order.
std::wstring CredentialElement(const std::wstring& port, const std::wstring& userid,
                               const std::wstring& password, const std::wstring& instanceid,
                               const std::wstring& uniqueid)
{
    return ActivationListFile::Device(Attribute(L"userid", userid) + Attribute(L"password", password) +
                                          Attribute(L"instanceid", instanceid) +
                                          Attribute(L"uniqueid", uniqueid),
                                      port);
}

// The six attributes in their order, the flags "1" or "0".
std::wstring ActivatedDeviceElement(const std::wstring& port, bool autoauthenticate, bool usb, bool nonelcd,
                                    const std::wstring& model, const std::wstring& vid,
                                    const std::wstring& pid)
{
    auto flag = [](bool on) { return std::wstring(on ? L"1" : L"0"); };
    return ActivationListFile::Device(Attribute(L"is_autoauthenticate", flag(autoauthenticate)) +
                                          Attribute(L"is_usb", flag(usb)) +
                                          Attribute(L"nonelcd", flag(nonelcd)) + Attribute(L"model", model) +
                                          Attribute(L"vid", vid) + Attribute(L"pid", pid),
                                      port);
}

// USB: the port; network: the host name when shown by it, else the address.
std::wstring DeviceKey(const DeviceData& device)
{
    if (device.isusb != 0)
        return device.portname;
    return device.displayhostname != 0 ? device.hostname : device.ipaddress;
}

// Key, model, ids, device id and panel type of the selected device.
bool FillScanActivationRecord(const DeviceData& device, ScanActivationRecord& record)
{
    record.usb = device.isusb != 0;
    record.portorip = DeviceKey(device);
    if (record.usb)
        record.model = device.modelname;
    record.pid = TextUtil::WriteHex(device.productid);
    record.vid = TextUtil::WriteHex(device.vendorid);
    record.deviceid = device.deviceid;
    StringUtil::TrimQuotes(record.deviceid);
    record.isDeviceLCD = ScanProfileMgr::Instance()->caps_.lcdPanel_;
    return true;
}

} // namespace ScanActivationFiles
