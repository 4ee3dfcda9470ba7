#include "ordersupply/QVRDeviceFileMgr.h"

#include <fstream>
#include <system_error>

#include "DeviceIO/USBAlDeviceIO.h"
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

Alert::DevIO::DeviceFileSettings suppliesSettings()
{
    Alert::DevIO::DeviceFileSettings settings;
    settings.stampedDocument = false;
    settings.usableBytes = QVRDeviceFileMgr::kUsableBytes;
    settings.anyKeptFirst = false;
    settings.fetchPicture = [](const DEV_INFO& record, const std::wstring& file) {
        NWAlDeviceIO2 device;
        device.Initialize(record);
        return device.GetPrinterImage2(file);
    };
    settings.fetchDocument = [](const DEV_INFO& record, const std::wstring& file) -> long {
        if (record.connectionType == 1) {
            PwrnapLibrary::Instance()->WakeUpUSBIfAsleep(record.modelName, record.portName);
            Alert::DevIO::USBAlDeviceIO2 device;
            if (device.OpenDevice(record.printerName) != 0)
                return kQueryFailed;
            BYTE* buffer = nullptr;
            DWORD length = 0;
            const long rc = device.GetSMXML(buffer, length, 1, file);
            delete[] buffer;
            return rc;
        }
        NWAlDeviceIO2 device;
        device.Initialize(record);
        std::wstring target = file;
        return device.GetXML(L"/Glintpad/sm.xml", target);
    };
    return settings;
}

} // namespace

QVRDeviceFileMgr::QVRDeviceFileMgr() : Alert::DevIO::QVRDeviceFileMgr(suppliesSettings()) {}

// The library's; the record kept for the background picture.
void QVRDeviceFileMgr::Initialize(const DEV_INFO& device)
{
    device_ = device;
    DEV_INFO record = device;
    Alert::DevIO::QVRDeviceFileMgr::Initialize(record);
}

// The data folder's subfolder.
fs::path QVRDeviceFileMgr::Folder(const wchar_t* name)
{
    return fs::path(plat::toUtf8(DataFolder(name)));
}

// The page folder's default picture.
fs::path QVRDeviceFileMgr::DefaultPicture()
{
    return fs::path(plat::toUtf8(Alert::DevIO::QVRDeviceFileMgr::DefaultPicture()));
}

// The library's, with the fetch that takes the file alone.
bool QVRDeviceFileMgr::FetchInto(const fs::path& target, const std::function<long(const std::wstring&)>& fetch)
{
    return Alert::DevIO::QVRDeviceFileMgr::FetchInto(
        wide(target), [&](const DEV_INFO&, const std::wstring& file) { return fetch(file); }, DEV_INFO());
}

// A USB device's picture comes in the background (the page is told once it is there); the
// library's otherwise.
std::wstring QVRDeviceFileMgr::GetDeviceImageFile()
{
    if (device_.connectionType != 1)
        return Alert::DevIO::QVRDeviceFileMgr::GetDeviceImageFile();
    const std::wstring safe = SafeAddress();
    if (safe.empty())
        return wide(DefaultPicture());
    const fs::path picture = Folder(L"IMG_DB") / plat::toUtf8(safe + L".gif");
    std::ifstream in(picture, std::ios::binary);
    std::error_code ec;
    if (in && fs::is_regular_file(picture, ec) && fs::file_size(picture, ec) > kUsableBytes && !ec)
        return wide(picture);
    GetDevImgHandler::StartOnce(device_.portName, wide(picture), device_);
    return wide(picture);
}

} // namespace OrderSupply
