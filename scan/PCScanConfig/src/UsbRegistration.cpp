// The USB registration, the fax-to-PC options over USB and the current-user document.
#include "QVRUsbDevice.h"
#include "RegistrationRequests.h"
#include "ScanToPCMonitor.h"

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"

#include <plat/replacefile.h>
#include <plat/text.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

using PCScanConfig::BuildFaxToPcOptionXml;
using PCScanConfig::BuildUsbScanToPcRegistrationXml;
using QVR::DeviceIO::QVRDevice;
using QVR::DeviceIO::QVRDMDevPort;
using QVR::DeviceIO::QVRUSBDevInfo;

constexpr std::uint32_t kPortTimeoutMs = 1000;

std::uint16_t usbId(int id)
{
    return static_cast<std::uint16_t>(id);
}

} // namespace

bool ScanToPCMonitor::RegisterLocalUSBUser(int vendorId, int productId, const std::wstring& model,
                                           const std::wstring& type, std::wstring& result,
                                           std::wstring& regiBy)
{
    QVRUSBDevInfo info(usbId(vendorId), usbId(productId), model);
    QVRDevice device;
    device.Initialize(info);
    std::wstring answer;
    if (!device.RegisterUserForScan2PC(BuildUsbScanToPcRegistrationXml(type), answer))
        return false;
    MsXmlWrapper doc(answer, false);
    if (!doc.IsLoaded() || doc.SelectFirst(L"//S2PC_Regi") == nullptr)
        return false;
    doc.SelectAttribute(L"//S2PC_Regi", L"Result", result);
    doc.SelectAttribute(L"//S2PC_Regi", L"RegiBy", regiBy);
    if (type == L"CHECK_CURRENT_USER")
        doc.SelectAttribute(L"//S2PC_Regi", L"Current_User", regiBy);
    return result.find(L"OK") != std::wstring::npos;
}

bool ScanToPCMonitor::SetFax2PCOptionsOverUSB(int vendorId, int productId, const std::wstring& model)
{
    const std::string body = plat::toUtf8(BuildFaxToPcOptionXml());
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string request = {'\x1B',
                           '\xF3',
                           '\xFF',
                           '\0',
                           static_cast<char>(n >> 24),
                           static_cast<char>(n >> 16),
                           static_cast<char>(n >> 8),
                           static_cast<char>(n)};
    request += body;
    QVRUSBDevInfo info(usbId(vendorId), usbId(productId), model);
    auto* port = static_cast<QVRDMDevPort*>(info.CreatePort());
    bool ok = false;
    std::uint32_t count = 0;
    std::uint8_t header[8] = {};
    static const std::uint8_t kFetch[8] = {0x1B, 0xF3, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00};
    if (port->open() == VeltorFramework::Common::kPortOk &&
        port->write(request.data(), static_cast<std::uint32_t>(request.size()), count, kPortTimeoutMs) == 0 &&
        count == request.size() && port->read(header, sizeof header, count, kPortTimeoutMs) == 0 &&
        count == sizeof header) {
        const std::uint32_t length = std::uint32_t(header[4]) << 24 | std::uint32_t(header[5]) << 16 |
                                     std::uint32_t(header[6]) << 8 | header[7];
        // An answer no device sends is not waited for.
        if (length <= QVRDevice::kMaxReplyBytes &&
            port->write(kFetch, sizeof kFetch, count, kPortTimeoutMs) == 0 && count == sizeof kFetch) {
            std::vector<char> answer(std::size_t(length) + 1, 0);
            if (port->read(answer.data(), length, count, kPortTimeoutMs) == 0 && count == length) {
                MsXmlWrapper doc(plat::fromUtf8(std::string(answer.data())), false);
                std::wstring result;
                ok = doc.IsLoaded() && doc.SelectAttribute(L"//F2PC_Opt", L"Result", result) == 0 &&
                     result == L"SUCCESS";
            }
        }
    }
    port->releasePort();
    return ok;
}

bool SaveLEDDeviceData(const std::wstring& port, const std::wstring& user, bool usb)
{
    const std::wstring text = L"<CurrentUser>\r\n<device userid=\"" + XmlText::EscapeAttribute(user) +
                              L"\" Port=\"" + XmlText::EscapeAttribute(port) + L"\" IsUSB=\"" +
                              (usb ? L"1" : L"0") + L"\">" + XmlText::Escape(user) +
                              L"</device>\r\n</CurrentUser>";
    MsXmlWrapper doc(text, false);
    if (!doc.IsLoaded())
        return false;
    const std::filesystem::path file = std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) /
                                       "ScanConfig" / "pcscan_leddevice_data.xml";
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return !ec && plat::replaceFile(file, plat::toUtf8(text));
}
