#include "alertcore/QVRDeviceFileMgr.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "alertcore/NWAlDeviceIO2.h"
#include "alertcore/USBAlDeviceIO.h"
#include "deviceio/PwrnapLibrary.h"
#include <OEMFramework/COEMManager.h>

#include "common/FileUtil.h"
#include "plat/text.h"

namespace Alert {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kUsbTimeoutMs = 500;

// Blanks trimmed from both ends.
std::wstring trimmed(const std::wstring& text)
{
    std::size_t start = text.find_first_not_of(L' ');
    if (start == std::wstring::npos)
        return {};
    return text.substr(start, text.find_last_not_of(L' ') - start + 1);
}

// Creates an empty file and its folder; false when it cannot.
bool createEmpty(const fs::path& file)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out);
}

} // namespace

// The record and what names its files.
void QVRDeviceFileMgr::Initialize(const DEV_INFO& device)
{
    device_ = device;
    usb_ = device.connectionType != 0;
    key_ = usb_ ? device.portName : device.ipAddress;
    model_ = trimmed(device.preferredModelName.empty() ? device.modelName : device.preferredModelName);
}

// The model's name as the key.
void QVRDeviceFileMgr::InitializeByModel(const DEV_INFO& device)
{
    Initialize(device);
    key_ = trimmed(device.modelName);
}

// The key with ":" made "_".
std::wstring QVRDeviceFileMgr::FileName() const
{
    std::wstring name = key_;
    for (wchar_t& c : name)
        if (c == L':')
            c = L'_';
    return name;
}

// The data folder's subfolder.
std::wstring QVRDeviceFileMgr::Folder(const wchar_t* name)
{
    return FileUtil::GetAllUsersFolder() + L"/" + name + L"/";
}

// The first file named the key and one extension; a longer name with the key in front is another
// device's.
std::wstring QVRDeviceFileMgr::FindCached(const std::wstring& folder) const
{
    std::wstring name = FileName();
    if (name.empty() || name.find_first_of(L"/\\") != std::wstring::npos || name == L"." || name == L"..")
        return {};
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(plat::toUtf8(folder), ec)) {
        if (!e.is_regular_file(ec))
            continue;
        fs::path file = e.path().filename();
        if (plat::fromUtf8(file.stem().string()) == name && !file.extension().empty())
            return folder + plat::fromUtf8(file.string());
    }
    return {};
}

// The cached file in the folder, else the device's own fetched into "<key><extension>"; a failed
// fetch leaves no file, and the answer is the folder.
std::wstring QVRDeviceFileMgr::CachedOrFetched(const wchar_t* folderName, const wchar_t* extension,
                                               long (*fetch)(NWAlDeviceIO2&, const std::wstring&),
                                               long (*usbFetch)(USBAlDeviceIO2&, const std::wstring&))
{
    std::wstring folder = Folder(folderName);
    std::wstring cached = FindCached(folder);
    if (!cached.empty())
        return cached;
    std::wstring name = FileName();
    if (name.empty() || name.find_first_of(L"/\\") != std::wstring::npos)
        return folder;
    std::wstring file = folder + name + extension;
    long fetched = E_FAIL;
    if (usb_) {
        PwrnapLibrary::Instance()->WakeUpUSBIfAsleep(device_.modelName, device_.portName);
        USBAlDeviceIO2 device;
        if (device.OpenDevice(device_, kUsbTimeoutMs) != 0 || !createEmpty(plat::toUtf8(file)))
            return folder;
        fetched = usbFetch(device, file);
    } else {
        if (!createEmpty(plat::toUtf8(file)))
            return folder;
        NWAlDeviceIO2 device;
        device.Initialize(device_);
        fetched = fetch(device, file);
    }
    if (fetched != 0) {
        std::error_code ec;
        fs::remove(plat::toUtf8(file), ec);
        return folder;
    }
    return file;
}

// The status-monitor document from the device's web server.
std::wstring QVRDeviceFileMgr::GetDeviceSMFile()
{
    return CachedOrFetched(
        L"SM", L".xml",
        [](NWAlDeviceIO2& device, const std::wstring& file) {
            return device.GetXML(L"/Glintpad/sm.xml", file);
        },
        [](USBAlDeviceIO2& device, const std::wstring& file) { return device.GetSMXML(file); });
}

// The picture the device names.
std::wstring QVRDeviceFileMgr::GetDeviceImageFile()
{
    return CachedOrFetched(
        L"IMG_DB", L".gif",
        [](NWAlDeviceIO2& device, const std::wstring& file) { return device.GetPrinterImage2(file); },
        [](USBAlDeviceIO2& device, const std::wstring& file) { return device.GetPrinterImage2(file); });
}

} // namespace Alert
