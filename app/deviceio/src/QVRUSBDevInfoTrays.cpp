// The tray reads of a USB device: paper-size and media-type codes per tray and the tray capacities
// and levels, all answers to vendor request 0x0A.
#include "common/StringUtil.h"
#include "deviceio/QVRUSBDevInfo.h"

#include "deviceio/CAutoConfig.h"
#include "deviceio/UsbDeviceRecord.h"
#include "deviceio/UsbPrintPort.h"

#include "uimanager/IUIManagerServices.h"

#include <cstring>
#include <cwctype>
#include <string_view>
#include <vector>

namespace QVR::DeviceIO {
namespace {

constexpr std::uint32_t kReplyBuffer = 255;
constexpr std::uint8_t kTrayRequest = 0x0A;
const wchar_t kNotAvailable[] = L"Not Available";

// One tray request {0x0A, 0, value} through the status port; false when the port cannot be opened
// or the exchange fails. The reply is a zeroed 255-byte buffer with what came in front.
bool trayRequest(std::uint16_t vendorId, std::uint16_t productId, std::uint8_t value,
                 std::vector<std::uint8_t>& reply)
{
    IUIManagerServices::Instance()->WakeUpUSBDevice();
    DeviceData record = usbDeviceRecord(vendorId, productId);
    reply.assign(kReplyBuffer, 0);
    const std::uint8_t request[3] = {kTrayRequest, 0x00, value};
    UsbPrintPort port;
    if (port.Open(record) != UsbPrintPort::kOk)
        return false;
    std::uint32_t returned = 0;
    bool ok = port.VendorGet(request, 3, reply.data(), kReplyBuffer, &returned) == UsbPrintPort::kOk;
    port.Close();
    return ok;
}

// Whether the reply begins with the first n bytes of the device's "not supported" text.
bool notSupported(const std::vector<std::uint8_t>& reply, std::size_t n)
{
    return std::memcmp(reply.data(), "NOTSPPRT", n) == 0;
}

// The 16-bit big-endian number at an offset of the reply.
std::uint16_t u16At(const std::vector<std::uint8_t>& reply, std::size_t offset)
{
    return static_cast<std::uint16_t>((reply[offset] << 8) | reply[offset + 1]);
}

// A count as the capacity map shows it.
std::wstring countText(std::uint16_t n)
{
    return n == 0xFFFF ? std::wstring(kNotAvailable) : std::to_wstring(n);
}

} // namespace

// The document table's name for a USB size code: the first row whose usbcode is the code's decimal text.
bool QVRUSBDevInfo::LookupDocumentPaperName(std::uint8_t code, std::wstring& name)
{
    name.clear();
    const std::wstring key = std::to_wstring(code);
    for (const PaperSizeEntry& row : paperSizeTable_) {
        if (row.usbcode == key) {
            name = row.name;
            return true;
        }
    }
    return false;
}

namespace {

// Enters one tray unless its paper size reads "Not Installed".
void enterTray(QVRUSBDevInfo& info, TrayMediaMap& trays, std::uint8_t sizeCode, std::uint8_t mediaCode,
               const wchar_t* trayName)
{
    std::wstring size;
    if (!info.LookupDocumentPaperName(sizeCode, size))
        size = CAutoConfig::CreateInstance().GetPaperSizeName(sizeCode);
    if (StringUtil::EqualNoCase(size, L"Not Installed"))
        return;
    trays[trayName] = {size, CAutoConfig::CreateInstance().GetMediaTypeName(mediaCode)};
}

} // namespace

// Tray 1, MP Tray and Tray 2 from value 0; "NOTSPPRT" clears `supported` and enters nothing.
bool QVRUSBDevInfo::BuildTrayTable(TrayMediaMap& trays, bool& supported)
{
    supported = true;
    std::vector<std::uint8_t> reply;
    if (!trayRequest(getVendorId(), getProductId(), 0, reply))
        return false;
    if (notSupported(reply, 8)) {
        supported = false;
        return true;
    }
    enterTray(*this, trays, reply[0], reply[1], L"Tray 1");
    enterTray(*this, trays, reply[2], reply[3], L"MP Tray");
    enterTray(*this, trays, reply[4], reply[5], L"Tray 2");
    return true;
}

// Tray 3 and Tray 4 from value 1.
bool QVRUSBDevInfo::ReadTray34Info(TrayMediaMap& trays)
{
    std::vector<std::uint8_t> reply;
    if (!trayRequest(getVendorId(), getProductId(), 1, reply))
        return false;
    if (!notSupported(reply, 7)) {
        enterTray(*this, trays, reply[0], reply[1], L"Tray 3");
        enterTray(*this, trays, reply[2], reply[3], L"Tray 4");
    }
    return true;
}

// Tray 5 from bytes 2 and 3 of value 6.
bool QVRUSBDevInfo::ReadTray5Info(TrayMediaMap& trays)
{
    std::vector<std::uint8_t> reply;
    if (!trayRequest(getVendorId(), getProductId(), 6, reply))
        return false;
    if (!notSupported(reply, 7))
        enterTray(*this, trays, reply[2], reply[3], L"Tray 5");
    return true;
}

// The manual feeder from bytes 0 and 1 of value 6.
bool QVRUSBDevInfo::ReadManualFeederInfo(TrayMediaMap& trays)
{
    std::vector<std::uint8_t> reply;
    if (!trayRequest(getVendorId(), getProductId(), 6, reply))
        return false;
    if (!notSupported(reply, 7))
        enterTray(*this, trays, reply[0], reply[1], L"Manual Feeder");
    return true;
}

// Capacity and level of each tray of the map from value 5; a capacity of 0 drops the tray.
bool QVRUSBDevInfo::ReadTrayCapacities(TrayCapacityMap& capacities)
{
    static const struct {
        const wchar_t* name;
        std::size_t offset;
    } positions[] = {{L"Tray 1", 0},  {L"Tray 2", 8},  {L"Tray 3", 12},
                     {L"Tray 4", 16}, {L"Tray 5", 20}, {L"MP Tray", 4}};
    std::vector<std::uint8_t> reply;
    if (!trayRequest(getVendorId(), getProductId(), 5, reply))
        return false;
    if (notSupported(reply, 7))
        return false;
    TrayCapacityMap copy = capacities;
    for (const auto& [trayName, values] : capacities) {
        for (const auto& slot : positions) {
            if (trayName.find(slot.name) == std::wstring::npos)
                continue;
            std::wstring capacity = countText(u16At(reply, slot.offset));
            std::wstring level = countText(u16At(reply, slot.offset + 2));
            if (capacity == L"0")
                copy.erase(trayName);
            else
                copy[trayName] = {capacity, level};
            break;
        }
    }
    capacities = std::move(copy);
    return true;
}

} // namespace QVR::DeviceIO
