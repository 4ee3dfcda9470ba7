// The device file manager's files: the picture and the status-monitor document of one device, in
// the user's data folder, fetched from the device when there is no copy or the copy's stamp is not
// the device's.
#include "DeviceIO/QVRDeviceFileMgr.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "DevIOTrace.h"
#include "DeviceIO/NWAlDeviceIO2.h"
#include "DeviceIO/USBAlDeviceIO.h"
#include "common/FileUtil.h"
#include "common/StringUtil.h"
#include "deviceio/PwrnapLibrary.h"
#include "plat/clock.h"
#include "plat/text.h"

namespace Alert::DevIO {

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kFirmwareOid = L"1.3.6.1.4.1.236.11.5.1.1.1.2.0";
constexpr const wchar_t* kUpTimeOid = L"1.3.6.1.2.1.1.3";
constexpr const wchar_t* kDocumentPath = L"/Glintpad/sm.xml";

// A folder of the user's data folder ("" when there is none).
std::wstring dataFolder(const wchar_t* name)
{
    const std::wstring data = FileUtil::GetAllUsersFolder();
    return data.empty() ? std::wstring() : data + L"/" + name;
}

// The name of the first regular file in the folder for which `fits` is true; empty when none.
template <class Fits> std::wstring firstFile(const std::wstring& folder, Fits fits)
{
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(plat::toUtf8(folder), ec)) {
        if (!e.is_regular_file(ec))
            continue;
        const std::wstring name = plat::fromUtf8(e.path().filename().string());
        if (fits(name))
            return name;
    }
    return {};
}

// Now as a FILETIME, from the process's clock.
FILETIME now()
{
    return plat::fileTimeOfWallMs(plat::currentClock()->wallMs());
}

// Removes a file the manager made and could not fill.
void removeTarget(const std::wstring& path)
{
    FileUtil::DeleteFiles(path, true);
}

} // namespace

// The record and what names the device's files.
void QVRDeviceFileMgr::Initialize(DEV_INFO& info)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::Initialize");
    devInfo_ = info;
    isUsb_ = info.connectionType == 1;
    deviceId_ = isUsb_ ? info.portName : info.ipAddress;
    modelName_ = std::wstring(
        plat::trim(info.preferredModelName.empty() ? info.modelName : info.preferredModelName, L" "));
    carried7_ = info.auxText7;
    carried8_ = info.auxText8;
}

// ":" made "_" and a zone cut; nothing that a file name or a pattern could take otherwise.
std::wstring QVRDeviceFileMgr::SafeId() const
{
    const std::wstring id = StringUtil::ToSafeName(deviceId_);
    if (id.empty() || id.find_first_of(L"*?/\\") != std::wstring::npos ||
        id.find_first_not_of(L'_') == std::wstring::npos)
        return {};
    return id;
}

// The cached picture of exactly this id, else the device's, else the default picture.
std::wstring QVRDeviceFileMgr::GetDeviceImageFile()
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::GetDeviceImageFile");
    const std::wstring folder = dataFolder(L"IMG_DB");
    const std::wstring fallback = dataFolder(L"UIScripts") + L"/IMG_DB/default.gif";
    const std::wstring id = SafeId();
    if (folder.empty() || id.empty())
        return fallback;
    // The id's own file: its name, a dot and an ending (another device's longer id is another file).
    const std::wstring cached = firstFile(folder, [&](const std::wstring& name) {
        return name.size() > id.size() + 1 && name.compare(0, id.size(), id) == 0 && name[id.size()] == L'.';
    });
    if (!cached.empty())
        return folder + L"/" + cached;
    std::wstring target = folder + L"/" + id + L".gif";
    bool fetched = false;
    if (isUsb_) {
        USBAlDeviceIO2 usb;
        DEV_INFO record = devInfo_;
        if (usb.OpenDevice(record) == 0) {
            fetched = FileUtil::CreateParentFolder(target) && usb.GetPrinterImage2(target) == 0;
            usb.CloseDevice();
        }
    } else if (FileUtil::CreateParentFolder(target)) {
        NWAlDeviceIO2 net;
        net.Initialize(devInfo_);
        fetched = net.GetPrinterImage2(target) == 0;
    }
    if (fetched)
        return target;
    removeTarget(target);
    return fallback;
}

// The copy of this model and id whose stamp is the device's; a new one when it is not.
std::wstring QVRDeviceFileMgr::GetDeviceSMFile()
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::GetDeviceSMFile");
    const std::wstring folder = dataFolder(L"SM");
    const std::wstring id = SafeId();
    if (folder.empty() || id.empty())
        return {};
    const std::wstring prefix = GetModelCodeFromModelName(modelName_) + L"_" + id + L"_";
    const std::wstring cached = firstFile(folder, [&](const std::wstring& name) {
        return name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
               name.compare(name.size() - 4, 4, L".xml") == 0;
    });
    const std::wstring cachedStamp =
        cached.empty() ? std::wstring() : cached.substr(prefix.size(), cached.size() - prefix.size() - 4);
    // The device's stamp, and whether the copy's still holds.
    FILETIME time = now();
    std::wstring stamp;
    bool current = !cached.empty();
    if (isUsb_) {
        std::wstring version;
        const bool answered = GetUSBFWVersion(version);
        stamp = version + L"^" + FileTimeTostring(time);
        if (current && answered) {
            std::wstring cachedVersion, cachedTime;
            GetFWVersionAndTimeStamp(cachedStamp, cachedVersion, cachedTime);
            current = cachedVersion == version;
        }
    } else {
        std::wstring text;
        int ticks = -1;
        GetDeviceUpTime(text, ticks);
        if (ticks >= 0)
            SubstractFromFileTime(time, ticks);
        stamp = FileTimeTostring(time);
        FILETIME started;
        if (current && ticks >= 0 && StringtoFileTime(cachedStamp, started))
            current = QVRIsEqualFileTime(started, time);
    }
    if (current)
        return folder + L"/" + cached;

    const std::wstring target = folder + L"/" + prefix + stamp + L".xml";
    bool fetched = false;
    if (isUsb_) {
        PwrnapLibrary::Instance()->WakeUpUSBIfAsleep(devInfo_.modelName, devInfo_.portName);
        USBAlDeviceIO2 usb;
        DEV_INFO record = devInfo_;
        const long opened = record.portName.empty() && !record.printerName.empty()
                                ? usb.OpenDevice(record.printerName)
                                : usb.OpenDevice(record);
        if (opened == 0) {
            BYTE* buffer = nullptr;
            DWORD size = 0;
            fetched = FileUtil::CreateParentFolder(target) && usb.GetSMXML(buffer, size, 1, target) == 0;
            delete[] buffer;
            usb.CloseDevice();
        }
    } else if (FileUtil::CreateParentFolder(target)) {
        NWAlDeviceIO2 net;
        net.Initialize(devInfo_);
        std::wstring file = target;
        fetched = net.GetXML(kDocumentPath, file) == 0;
    }
    if (!fetched) {
        removeTarget(target);
        return cached.empty() ? std::wstring() : folder + L"/" + cached;
    }
    if (!cached.empty() && cached != prefix + stamp + L".xml")
        removeTarget(folder + L"/" + cached);
    return target;
}

// The firmware object, its quotes trimmed and cut at its first blank.
bool QVRDeviceFileMgr::GetNWFWVersion(std::wstring& version)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::GetNWFWVersion");
    NWAlDeviceIO net;
    net.Initialize(devInfo_);
    OID_VAL value;
    if (net.GetOIDVal(kFirmwareOid, value) != 0)
        return false;
    std::wstring text = value.value;
    const std::size_t start = text.find_first_not_of(L'"');
    text = start == std::wstring::npos ? std::wstring()
                                       : text.substr(start, text.find_last_not_of(L'"') - start + 1);
    version = text.substr(0, text.find(L' '));
    return true;
}

// sysUpTime by get-next; its ticks held to 32 signed bits.
bool QVRDeviceFileMgr::GetDeviceUpTime(std::wstring& text, int& ticks)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::GetDeviceUpTime");
    NWAlDeviceIO net;
    net.Initialize(devInfo_);
    OID_VAL value;
    if (net.GetNext(kUpTimeOid, value) != 0)
        return true;
    text = value.value;
    if (!text.empty()) {
        const unsigned long long v = std::wcstoull(text.c_str(), nullptr, 10);
        ticks = v > static_cast<unsigned long long>(std::numeric_limits<int>::max())
                    ? std::numeric_limits<int>::max()
                    : static_cast<int>(v);
    }
    return true;
}

// The USB device woken, opened by the record and asked.
bool QVRDeviceFileMgr::GetUSBFWVersion(std::wstring& version)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::GetUSBFWVersion");
    PwrnapLibrary::Instance()->WakeUpUSBIfAsleep(devInfo_.modelName, devInfo_.portName);
    USBAlDeviceIO usb;
    DEV_INFO record = devInfo_;
    if (usb.OpenDevice(record) != 0)
        return false;
    std::wstring text;
    const bool ok = usb.GetDeviceFWVersion(text) == 0;
    usb.CloseDevice();
    if (ok)
        version = text;
    return ok;
}

} // namespace Alert::DevIO
