#include "statusmon/USBControlPort.h"

#include <algorithm>
#include <cctype>

#include "PortText.h"
#include "UserLog.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "plat/usb_ports.h"
#include "snmp/OID.h"
#include "snmp/OctetString.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"
#include "snmp/VarBind.h"

namespace {

constexpr std::size_t kReplyLength = 255;
constexpr const char* kStatusOid = "1.3.6.1.4.1.236.11.5.1.1.9.15.0";

// Results of the three power-save requests.
constexpr int kSupported = 60;
constexpr int kNotSupported = 50;
constexpr int kAsleep = 80;
constexpr int kAwake = 70;

// E0 01 00: 60 when the reply names "PWRNAP", 50 when not, -1 when the request failed.
int powerSaveSupport(plat::UsbDevice* device)
{
    std::string reply;
    if (!UsbVendorGet(device, 0xE0, 0x01, 0x00, kReplyLength, reply))
        return -1;
    const std::string text = plat::toUpperAscii(reply.substr(0, reply.find('\0')));
    return text.find("PWRNAP") != std::string::npos ? kSupported : kNotSupported;
}

// 02 00 00: 80 when bytes 1 to 3 are AA, 70 when not, -1 when the request failed.
int powerState(plat::UsbDevice* device)
{
    std::string reply;
    if (!device || !UsbVendorGet(device, 0x02, 0x00, 0x00, kReplyLength, reply))
        return -1;
    reply.resize(std::max<std::size_t>(reply.size(), 4), '\0');
    return reply.compare(1, 3, "\xAA\xAA\xAA") == 0 ? kAsleep : kAwake;
}

} // namespace

// The attached printer of the port, opened.
USBHandle OpenUsbPortDevice(const std::wstring& portName)
{
    for (const plat::UsbPrinterPort& port : plat::listUsbPrinterPorts()) {
        // The whole name: USB100 is not USB1000.
        if (port.portName == portName)
            return plat::openUsbPrinterPort(port);
    }
    return nullptr;
}

bool UsbVendorGet(plat::UsbDevice* device, std::uint8_t code, std::uint8_t high, std::uint8_t low,
                  std::size_t length, std::string& reply)
{
    reply.assign(length, '\0');
    std::size_t got = 0;
    if (!device ||
        device->vendorRequest({code, high, low}, reply.data(), length, got) != plat::UsbStatus::Ok) {
        reply.clear();
        return false;
    }
    reply.resize(std::min(got, length));
    return true;
}

// Whether the needle occurs in a non-empty haystack.
int ContainsText(const std::wstring& needle, const std::wstring& haystack)
{
    if (haystack.empty())
        return 0;
    return haystack.find(needle) != std::wstring::npos ? 1 : 0;
}

// The identification text, up to its first zero.
int GetDeviceID(plat::UsbDevice* device, std::wstring& text)
{
    std::string id;
    if (!device || device->deviceId(id) != plat::UsbStatus::Ok || id.empty())
        return 0;
    id = id.substr(0, std::min(id.find('\0'), kReplyLength));
    text = plat::fromCodePage(id);
    return 1;
}

// The port's device with its identification.
USBHandle OpenUsbPortWithId(const std::wstring& portName, std::wstring& id)
{
    USBHandle device = OpenUsbPortDevice(portName);
    if (!device || !GetDeviceID(device.get(), id))
        return nullptr;
    return device;
}

// The port's device, opened, with the codes of its identification.
USBHandle GetUSBControlPortName(const std::wstring& model, const std::wstring& portName, int& code)
{
    code = kUsbOpenFailed;
    std::wstring id;
    USBHandle device = OpenUsbPortWithId(portName, id);
    if (!device)
        return nullptr;
    const bool hasModel = ContainsText(model, id);
    const bool hasExt = ContainsText(L"EXT", id);
    if (hasModel && hasExt) {
        code = kUsbOpenControl;
        return device;
    }
    code = hasModel ? kUsbOpenModel : hasExt ? kUsbOpenExtOnly : kUsbOpenFailed;
    return nullptr;
}

// The control port, tried twice 500 ms apart.
USBHandle OpenUSBControlPortWithRetry(const std::wstring& model, const std::wstring& portName, int& code)
{
    USBHandle device = GetUSBControlPortName(model, portName, code);
    if (code != kUsbOpenControl) {
        plat::sleepMs(500);
        device = GetUSBControlPortName(model, portName, code);
    }
    return code == kUsbOpenControl ? std::move(device) : nullptr;
}

// Whether a power-save printer says it is asleep.
int isPowerSaveMode_USB(const std::wstring& model, const std::wstring& portName)
{
    int code = 0;
    USBHandle device = OpenUSBControlPortWithRetry(model, portName, code);
    if (code != kUsbOpenControl)
        return -1;
    if (powerSaveSupport(device.get()) != kSupported)
        return 0;
    return powerState(device.get()) == kAsleep ? 1 : 0;
}

// Wakes the printer, then polls its state in shortening steps for about five seconds.
int WakeUpAndWaitOnUSB(const std::wstring& model, const std::wstring& portName)
{
    int code = 0;
    {
        USBHandle device = OpenUSBControlPortWithRetry(model, portName, code);
        if (code != kUsbOpenControl)
            return -1;
        if (const int support = powerSaveSupport(device.get()); support != kSupported)
            return support;
        if (const int state = powerState(device.get()); state != kAsleep)
            return state;
        std::string reply;
        if (!UsbVendorGet(device.get(), 0x99, 0x00, 0x00, kReplyLength, reply))
            return -1;
    }
    std::uint64_t step = 500;
    for (std::uint64_t total = 0; total < 5001;) {
        plat::sleepMs(step);
        USBHandle device = OpenUSBControlPortWithRetry(model, portName, code);
        const int state = powerState(device.get());
        device.reset();
        total += step;
        if (step > 200)
            step -= 100;
        if (state == kAwake)
            return 1;
    }
    return 90;
}

// Up to four gets of the status value; asleep when its bytes 1 to 3 are AA.
int isPowerSaveMode_Network(const std::wstring& address, const std::wstring& community)
{
    snmp::SNMPManager manager;
    snmp::Target target;
    target.setAgentAddress(plat::toCodePage(address.substr(0, 256)).c_str());
    target.setReadCommunity(plat::toCodePage(community.substr(0, 260)).c_str());
    target.setTimeout(1);
    target.setRetryCount(0);
    std::string hex;
    bool answered = false;
    for (int i = 0; i < 4 && !answered; ++i) {
        snmp::VarBind bind{snmp::OID(kStatusOid)};
        snmp::ReqRespPDU pdu;
        pdu.setVarBindList(&bind, 1);
        if (manager.get(pdu, target) != 0 || pdu.getVarBindCount() < 1)
            continue;
        answered = true;
        const snmp::SNMPDataType* v = pdu.getVarBind(0).getValue();
        if (v && v->getDataType() == snmp::SNMP_DT_OCTETSTRING)
            if (const char* h = static_cast<const snmp::OctetString*>(v)->toHexString())
                hex = h;
    }
    if (!answered || hex.empty())
        return -1;
    std::uint8_t bytes[8] = {};
    porttext::statusFromHex(hex, bytes);
    return bytes[1] == 0xAA && bytes[2] == 0xAA && bytes[3] == 0xAA ? 1 : 0;
}
