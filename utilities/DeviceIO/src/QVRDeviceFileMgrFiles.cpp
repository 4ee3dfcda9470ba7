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

// The model's name as the id.
void QVRDeviceFileMgr::InitializeByModel(DEV_INFO& info)
{
    Initialize(info);
    deviceId_ = std::wstring(plat::trim(info.modelName, L" "));
}

// ":" made "_" and a zone cut; nothing that a file name or a pattern could take otherwise.
std::wstring QVRDeviceFileMgr::SafeId() const
{
    if (settings_.separatorsRefused && deviceId_.find_first_of(L"/\\") != std::wstring::npos)
        return {};
    const std::wstring id = StringUtil::ToSafeName(deviceId_);
    if (id.empty() || id.find_first_of(L"*?/\\") != std::wstring::npos ||
        id.find_first_not_of(L'_') == std::wstring::npos)
        return {};
    return id;
}

// The data folder and the name.
std::wstring QVRDeviceFileMgr::DataFolder(const wchar_t* name)
{
    const std::wstring data = FileUtil::GetAllUsersFolder();
    return data.empty() ? std::wstring() : data + L"/" + name;
}

// The pages' folder's default picture.
std::wstring QVRDeviceFileMgr::DefaultPicture()
{
    return DataFolder(L"UIScripts") + L"/IMG_DB/default.gif";
}

// "<target>.part", moved over the target once whole.
bool QVRDeviceFileMgr::FetchInto(const std::wstring& target, const DeviceFileFetch& fetch, const DEV_INFO& device)
{
    const std::wstring part = target + L".part";
    if (!fetch || !FileUtil::CreateParentFolder(part))
        return false;
    if (fetch(device, part) == 0) {
        std::error_code ec;
        fs::rename(plat::toUtf8(part), plat::toUtf8(target), ec);
        if (!ec)
            return true;
    }
    removeTarget(part);
    return false;
}

// The lowest name of the id, a dot and one ending (another device's longer id is another file).
std::wstring QVRDeviceFileMgr::KeptFile(const std::wstring& folder, const std::wstring& id) const
{
    std::wstring best;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(plat::toUtf8(folder), ec)) {
        const std::wstring name = plat::fromUtf8(e.path().filename().string());
        if (name.size() > id.size() + 1 && name.compare(0, id.size(), id) == 0 && name[id.size()] == L'.' &&
            name.find(L'.', id.size() + 1) == std::wstring::npos && e.is_regular_file(ec) &&
            (best.empty() || name < best))
            best = name;
    }
    return best;
}

// A regular file, of more than the usable bytes when they are set.
bool QVRDeviceFileMgr::Usable(const std::wstring& path) const
{
    std::error_code ec;
    const fs::path file = plat::toUtf8(path);
    if (!fs::is_regular_file(file, ec))
        return false;
    if (settings_.usableBytes == 0)
        return true;
    const std::uintmax_t size = fs::file_size(file, ec);
    return !ec && size > settings_.usableBytes;
}

// The folder, or what the library answers.
std::wstring QVRDeviceFileMgr::NoFile(const std::wstring& folder, const std::wstring& fallback) const
{
    return settings_.folderWhenNone ? folder + L"/" : fallback;
}

// Over HTTP for a network device, over USB otherwise.
long QVRDeviceFileMgr::FetchPicture(const DEV_INFO& device, const std::wstring& file)
{
    if (device.connectionType == 1) {
        USBAlDeviceIO2 usb;
        DEV_INFO record = device;
        if (usb.OpenDevice(record) != 0)
            return kDevIOFailed;
        std::wstring target = file;
        const long rc = usb.GetPrinterImage2(target);
        usb.CloseDevice();
        return rc;
    }
    NWAlDeviceIO2 net;
    net.Initialize(device);
    std::wstring target = file;
    return net.GetPrinterImage2(target);
}

// The USB device woken and opened by its port (by its printer without one); the network device's
// web server.
long QVRDeviceFileMgr::FetchDocument(const DEV_INFO& device, const std::wstring& file)
{
    if (device.connectionType == 1) {
        PwrnapLibrary::Instance()->WakeUpUSBIfAsleep(device.modelName, device.portName);
        USBAlDeviceIO2 usb;
        DEV_INFO record = device;
        const long opened = record.portName.empty() && !record.printerName.empty()
                                ? usb.OpenDevice(record.printerName)
                                : usb.OpenDevice(record);
        if (opened != 0)
            return kDevIOFailed;
        BYTE* buffer = nullptr;
        DWORD size = 0;
        const long rc = usb.GetSMXML(buffer, size, 1, file);
        delete[] buffer;
        usb.CloseDevice();
        return rc;
    }
    NWAlDeviceIO2 net;
    net.Initialize(device);
    std::wstring target = file;
    return net.GetXML(kDocumentPath, target);
}

// A kept file (of any ending first, or of its own name first and any ending after a failed
// fetch), else the device's.
std::wstring QVRDeviceFileMgr::KeptOrFetched(const std::wstring& folder, const std::wstring& id,
                                             const wchar_t* ending, const DeviceFileFetch& fetch,
                                             const std::wstring& fallback)
{
    const std::wstring target = folder + L"/" + id + ending;
    const std::wstring kept = settings_.anyKeptFirst || !Usable(target) ? KeptFile(folder, id) : std::wstring();
    if (settings_.anyKeptFirst && !kept.empty())
        return folder + L"/" + kept;
    if (!settings_.anyKeptFirst && Usable(target))
        return target;
    if (FetchInto(target, fetch, devInfo_))
        return target;
    if (!kept.empty())
        return folder + L"/" + kept;
    return NoFile(folder, fallback);
}

// The kept picture of exactly this id, else the device's, else the default picture.
std::wstring QVRDeviceFileMgr::GetDeviceImageFile()
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::GetDeviceImageFile");
    const std::wstring folder = DataFolder(L"IMG_DB");
    const std::wstring id = SafeId();
    if (folder.empty() || id.empty())
        return NoFile(folder, DefaultPicture());
    return KeptOrFetched(folder, id, L".gif", settings_.fetchPicture ? settings_.fetchPicture : FetchPicture,
                         DefaultPicture());
}

// The stamped copy of the library, else "<id>.xml" kept once there.
std::wstring QVRDeviceFileMgr::GetDeviceSMFile()
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::GetDeviceSMFile");
    const std::wstring folder = DataFolder(L"SM");
    const std::wstring id = SafeId();
    if (folder.empty() || id.empty())
        return NoFile(folder, {});
    if (settings_.stampedDocument)
        return StampedSMFile(folder, id);
    return KeptOrFetched(folder, id, L".xml", settings_.fetchDocument ? settings_.fetchDocument : FetchDocument,
                         {});
}

// The copy of this model and id whose stamp is the device's; a new one when it is not.
std::wstring QVRDeviceFileMgr::StampedSMFile(const std::wstring& folder, const std::wstring& id)
{
    const std::wstring prefix = GetModelCodeFromModelName(modelName_) + L"_" + id + L"_";
    std::wstring cached;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(plat::toUtf8(folder), ec)) {
        const std::wstring name = plat::fromUtf8(e.path().filename().string());
        if (name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - 4, 4, L".xml") == 0 && e.is_regular_file(ec)) {
            cached = name;
            break;
        }
    }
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
    if (!FetchInto(target, settings_.fetchDocument ? settings_.fetchDocument : FetchDocument, devInfo_))
        return cached.empty() ? NoFile(folder, {}) : folder + L"/" + cached;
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
