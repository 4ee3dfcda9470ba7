#include "ordersupply/QVRDeviceFileMgr.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "DeviceIO/USBAlDeviceIO.h"
#include "common/FileUtil.h"
#include "common/StringUtil.h"
#include "deviceio/PwrnapLibrary.h"
#include "ordersupply/GetDevImgHandler.h"
#include "ordersupply/NWAlDeviceIO2.h"
#include "plat/text.h"

namespace fs = std::filesystem;

namespace OrderSupply {

namespace {

// The path as the program's wide text.
std::wstring wide(const fs::path& path)
{
    return plat::fromUtf8(path.string());
}

// The file removed for good; nothing when it is not there.
void removeFile(const fs::path& file)
{
    std::error_code ec;
    fs::remove(file, ec);
}

} // namespace

// The record and what names its files.
void QVRDeviceFileMgr::Initialize(const DEV_INFO& device)
{
    device_ = device;
    usb_ = device.connectionType == 1;
    address_ = usb_ ? device.portName : device.ipAddress;
    modelName_ = device.modelName;
    StringUtil::Trim(modelName_, L' ');
    deviceId_ = device.auxText7;
    extDeviceId_ = device.auxText8;
}

// Every ":" made "_" and the zone cut (an IPv6 address); separators and dot names made "_".
std::wstring QVRDeviceFileMgr::SafeAddress() const
{
    return StringUtil::ToSafeName(address_);
}

// The data folder's subfolder.
fs::path QVRDeviceFileMgr::Folder(const wchar_t* name)
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / plat::toUtf8(name);
}

// The page folder's default picture.
fs::path QVRDeviceFileMgr::DefaultPicture()
{
    return Folder(L"UIScripts") / "IMG_DB" / "default.gif";
}

// The lowest name of the form "<safe address>.<extension>".
fs::path QVRDeviceFileMgr::FindCopy(const fs::path& folder) const
{
    const std::string stem = plat::toUtf8(SafeAddress());
    if (stem.empty())
        return {};
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > stem.size() + 1 && name.compare(0, stem.size(), stem) == 0 &&
            name[stem.size()] == '.' && name.find('.', stem.size() + 1) == std::string::npos &&
            e.is_regular_file(ec))
            names.push_back(name);
    }
    if (names.empty())
        return {};
    return folder / *std::min_element(names.begin(), names.end());
}

// Opens for reading and holds more than 1024 bytes.
bool QVRDeviceFileMgr::Usable(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    return in && fs::is_regular_file(file, ec) && fs::file_size(file, ec) > kUsableBytes && !ec;
}

// The folders, then the file, empty.
bool QVRDeviceFileMgr::CreateEmpty(const fs::path& file)
{
    return FileUtil::CreateParentFolder(wide(file));
}

// Fetches into "<target>.part" beside the target and moves it over the target once the fetch
// succeeded; a failed fetch leaves the target as it was and nothing beside it.
bool QVRDeviceFileMgr::FetchInto(const fs::path& target,
                                 const std::function<long(const std::wstring&)>& fetch)
{
    fs::path part = target;
    part += ".part";
    if (!CreateEmpty(part))
        return false;
    std::error_code ec;
    if (fetch(wide(part)) == 0) {
        fs::rename(part, target, ec);
        if (!ec)
            return true;
    }
    removeFile(part);
    return false;
}

// The device's picture when usable or fetched, else a copy of another kind, else the default.
std::wstring QVRDeviceFileMgr::GetDeviceImageFile()
{
    const fs::path folder = Folder(L"IMG_DB");
    const std::wstring safe = SafeAddress();
    if (safe.empty())
        return wide(DefaultPicture());
    const fs::path picture = folder / plat::toUtf8(safe + L".gif");
    if (Usable(picture))
        return wide(picture);
    // A USB device's picture comes in the background; the page is told once it is there.
    if (usb_) {
        GetDevImgHandler::StartOnce(address_, wide(picture), device_);
        return wide(picture);
    }
    {
        NWAlDeviceIO2 device;
        device.Initialize(device_);
        if (FetchInto(picture, [&](const std::wstring& file) { return device.GetPrinterImage2(file); }))
            return wide(picture);
    }
    const fs::path copy = FindCopy(folder);
    return wide(copy.empty() ? DefaultPicture() : copy);
}

// The device's document when usable or fetched, else an older copy, else none.
std::wstring QVRDeviceFileMgr::GetDeviceSMFile()
{
    const fs::path folder = Folder(L"SM");
    const std::wstring safe = SafeAddress();
    if (safe.empty())
        return {};
    const fs::path document = folder / plat::toUtf8(safe + L".xml");
    if (Usable(document))
        return wide(document);
    bool fetched = false;
    if (usb_) {
        PwrnapLibrary::Instance()->WakeUpUSBIfAsleep(device_.modelName, device_.portName);
        Alert::DevIO::USBAlDeviceIO2 device;
        if (device.OpenDevice(device_.printerName) == 0)
            fetched = FetchInto(document, [&](const std::wstring& file) {
                BYTE* buffer = nullptr;
                DWORD length = 0;
                const long rc = device.GetSMXML(buffer, length, 1, file);
                delete[] buffer;
                return rc;
            });
    } else {
        NWAlDeviceIO2 device;
        device.Initialize(device_);
        fetched = FetchInto(document, [&](const std::wstring& file) {
            std::wstring target = file;
            return device.GetXML(L"/Glintpad/sm.xml", target);
        });
    }
    if (fetched)
        return wide(document);
    const fs::path copy = FindCopy(folder);
    return copy.empty() ? std::wstring() : wide(copy);
}

} // namespace OrderSupply
