// The UI manager's notifications: what plug-ins, settings pages and the UI mode controller tell
// the shell or ask of it by name.
#include "UIManager.h"

#include "workflows/RegistrationReply.h"
#include "workflows/ScanFaxRegistration.h"

#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/SingletonLogger.h"
#include "common/XmlText.h"
#include "controls/GuiThread.h"
#include "deviceio/QVRDMDevPort.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "deviceio/ScanStatusMonitor.h"
#include "devicelist/DeviceList.h"
#include "devicelist/PrinterInfo.h"
#include "devicelist/QVRNetDeviceInfo.h"
#include "devicelist/QVRUsbDeviceInfo.h"
#include "localization/ILocalize.h"
#include "plat/text.h"
#include "uimanager/MainWindowEvent.h"

#include <QCoreApplication>
#include <QWidget>

#include <cwchar>
#include <memory>
#include <vector>

namespace {

// A null text reads as empty.
std::wstring textOf(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}

// The tag's value, empty when absent.
std::wstring tag(const std::wstring& text, const wchar_t* name)
{
    std::wstring value;
    XmlText::GetTagValue(text, name, value);
    return value;
}

// Whether two names are equal folding A-Z only.
bool sameName(const std::wstring& a, const wchar_t* b)
{
    return plat::toLowerAscii(a) == plat::toLowerAscii(std::wstring(b));
}

// The number a text begins with (decimal digits after optional blanks and sign); 0 without digits.
int leadingNumber(const std::wstring& text)
{
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

constexpr std::uint32_t kUsbTimeoutMs = 1000;
constexpr DWORD kIoctlVendorGetCommand = 0x22003C;

// Writes every byte in one transfer.
bool writeAll(QVR::DeviceIO::QVRDMDevPort& port, const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t count = 0;
    return port.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), count, kUsbTimeoutMs) ==
               QVR::DeviceIO::QVRDMDevPort::kOk &&
           count == bytes.size();
}

// Reads exactly `n` bytes.
bool readAll(QVR::DeviceIO::QVRDMDevPort& port, std::vector<std::uint8_t>& bytes, std::uint32_t n)
{
    bytes.assign(n, 0);
    std::uint32_t count = 0;
    if (n == 0)
        return true;
    return port.read(bytes.data(), n, count, kUsbTimeoutMs) == QVR::DeviceIO::QVRDMDevPort::kOk && count == n;
}

// Appends a 32-bit big-endian number.
void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The network device the data names by "portorip", with the "serialnumber" and "macaddress" it
// was saved with.
DeviceData namedNetworkDevice(const std::wstring& data)
{
    DeviceData device;
    device.ipaddress = tag(data, L"portorip");
    device.serialnumber = tag(data, L"serialnumber");
    device.macaddress = tag(data, L"macaddress");
    return device;
}

// The longest fax-to-PC reply document taken from a device.
constexpr std::uint32_t kMaxOptionReply = 1u << 20;

} // namespace

// Runs a notification by name.
int UIManager::NotifyManager(const wchar_t* sMsg, const wchar_t* sParam)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::NotifyManager");
    const std::wstring name = textOf(sMsg);
    const std::wstring data = textOf(sParam);
    // Scan-to-PC data may carry credentials: only the name is traced for those.
    bool quiet = sameName(name, L"SCAN_TO_PC_ACTIVATE") || sameName(name, L"SCAN_TO_PC_CRED_CHANGE") ||
                 sameName(name, L"SCAN_TO_PC_NONLCD_CHECKCURRENTUSER");
    trace.Log(L"sMsg = '" + name + L"', sParam = '" + (quiet ? std::wstring(L"...") : data) + L"'.");
    int result = 0;
    if (sameName(name, L"ALERT_SETTING_CHANGE")) {
        result = DeviceList::CreateInstance()->OnAlertSettingChange(data);
    } else if (sameName(name, L"GET_DEVICE_STATUS")) {
        result = GetDeviceStatusNotification();
    } else if (sameName(name, L"ANOTHER_DEVICE_ANSWERS")) {
        // 1 when another device than the selected one answers at its address; nobody is told.
        DeviceData device;
        GetSelectedDevice(&device);
        result = AnotherDeviceAnswers(device, false) ? 1 : 0;
    } else if (sameName(name, L"REFRESH_DEVICE_LIST")) {
        SendToMainWindow(kReloadDeviceListEvent, 0, 0);
        TabBar bar;
        {
            std::lock_guard<std::mutex> l(tabLock_);
            bar = tabBar_;
        }
        int tab = 1;
        if (sameName(data, L"oldtab")) {
            tab = bar.current ? bar.current() : 1;
            if (tab < 1)
                tab = 1;
        } else if (!data.empty()) {
            tab = leadingNumber(data);
        }
        if (bar.select)
            bar.select(tab, 1);
        result = 1;
    } else if (sameName(name, L"REFRESH_DEVICE_LIST_HOME")) {
        SendToMainWindow(kReloadDeviceListEvent, 0, 0);
        result = 1;
    } else if (sameName(name, L"REFRESH_FUNCTION_LIST") || sameName(name, L"REFRESH_FUNCTION_LIST_HOME")) {
        SendToMainWindow(kRefreshFunctionListEvent, 0, 0);
        result = 1;
    } else if (sameName(name, L"UPDATE_DEVICE_STATUS_HOME")) {
        SendToMainWindow(kStatusEvent, 0, 0);
        result = 1;
    } else if (sameName(name, L"UPDATE_DEVICE_STATUS_ADVANCED")) {
        SendToMainWindow(kSelectHomeDeviceEvent, 0, 0);
        result = 1;
    } else if (sameName(name, L"FAX_SETTING_CHANGE")) {
        result = FaxSettingChange(data);
    } else if (sameName(name, L"FAX_TO_PC_DEREGISTER")) {
        result = FaxToPcDeregister(data);
    } else if (sameName(name, L"SCAN_TO_PC_ACTIVATE")) {
        result = ScanToPcActivate(data);
    } else if (sameName(name, L"SCAN_TO_PC_CRED_CHANGE")) {
        DeviceData device;
        GetSelectedDevice(&device);
        result = device.isusb ? 1
                 : AnotherDeviceAnswers(device, true)
                     ? 0
                     : ChangeScanToPcCredentials(device.ipaddress, tag(data, L"isDeviceLCD") == L"1");
    } else if (sameName(name, L"SCAN_TO_PC_NONLCD_CHECKCURRENTUSER")) {
        result = ScanToPcCheckCurrentUser(data);
    }
    trace.LogReturnValue(result != 0 ? L"TRUE" : L"FALSE");
    return result;
}

// Runs a query notification; the answer goes to `reply` (100 characters).
int UIManager::NotifyManagerWithReply(const wchar_t* sMsg, const wchar_t* sParam, wchar_t* reply)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::NotifyManagerWithReply");
    const std::wstring name = textOf(sMsg);
    trace.Log(L"sMsg = '" + name + L"', sParam = '" + textOf(sParam) + L"'.");
    bool scanner = sameName(name, L"GET_SCANNER_STATUS");
    if (!scanner && !sameName(name, L"GET_FAX_STATUS")) {
        trace.LogReturnValue(L"FALSE");
        return 0;
    }
    DeviceData device;
    GetSelectedDevice(&device);
    std::wstring scan = L"Not Available", fax = L"Not Available";
    if (AnotherDeviceAnswers(device, false)) {
        scan = fax = ScanFaxRegistration::kAnotherDevice;
    } else {
        QVR::DeviceIO::ScanStatusMonitor monitor;
        monitor.LoadScanStatusXml(device);
        monitor.GetScanStatus(scan, fax);
    }
    if (scan.empty())
        scan = L"Not Available";
    if (fax.empty())
        fax = L"Not Available";
    std::wstring text = scanner ? scan : fax;
    std::wstring translated = text;
    if (ILocalize* loc = GetLocalize())
        loc->GetLocalizedString(text, translated);
    if (reply != nullptr) {
        std::size_t n = std::min<std::size_t>(translated.size(), 99);
        std::wmemcpy(reply, translated.data(), n);
        reply[n] = 0;
    }
    trace.LogReturnValue(L"TRUE");
    return 1;
}

// Sets the tab bar the notifications and command-line requests use.
void UIManager::SetTabBar(TabBar tabBar)
{
    std::lock_guard<std::mutex> l(tabLock_);
    tabBar_ = std::move(tabBar);
}

// Delivers the message to the main window on the GUI thread and waits for it.
void UIManager::SendToMainWindow(int event, std::uintptr_t wParam, std::intptr_t lParam)
{
    auto* main = static_cast<QWidget*>(mainWindow_.load());
    if (main == nullptr)
        return;
    RunOnGuiThread([&] {
        MainWindowEvent e(event, lParam, wParam);
        QCoreApplication::sendEvent(main, &e);
    });
}

// 0 when the selected device does not answer (status 5); 1 when it does or none is selected.
int UIManager::GetDeviceStatusNotification()
{
    DeviceList* list = DeviceList::CreateInstance();
    PrinterInfo entry;
    int valid = 0;
    list->GetSelectedPrinter(entry, valid);
    if (valid == 0)
        return 1;
    std::int32_t intoEntry = 1;
    if (entry.isusb != 0) {
        QVRUsbDeviceInfo probe;
        probe.GetDeviceInfo(&entry, &intoEntry);
        return entry.status == 5 ? 0 : 1;
    }
    const PrinterInfo saved = entry;
    QVRNetDeviceInfo probe;
    // Another device at the address is not the saved one answering.
    if (probe.GetDeviceInfo(&entry, &intoEntry) && saved.IsAnotherDevice(entry))
        return 0;
    int status = 13;
    probe.GetDeviceStatus(&status, false);
    return status == 5 ? 0 : 1;
}

// Asks the device at the address who it is; a device that does not answer is not another one.
bool UIManager::AnotherDeviceAnswers(const DeviceData& device, bool tell)
{
    if (device.isusb != 0 || device.ipaddress.empty() ||
        (device.serialnumber.empty() && device.macaddress.empty()))
        return false;
    PrinterInfo saved;
    saved.serialnumber = device.serialnumber;
    saved.macaddress = device.macaddress;
    PrinterInfo answered;
    answered.ipaddress = device.ipaddress;
    std::int32_t intoEntry = 1;
    QVRNetDeviceInfo probe;
    if (!probe.GetDeviceInfo(&answered, &intoEntry) || !saved.IsAnotherDevice(answered))
        return false;
    if (tell)
        ScanFaxRegistration(this).ShowTranslated(ScanFaxRegistration::kAnotherDevice,
                                                 ScanFaxRegistration::kIconExclamation);
    return true;
}

// Fax-to-PC on or off at the selected device, then the PC-fax settings are told.
int UIManager::FaxSettingChange(const std::wstring& data)
{
    ScanFaxRegistration reg(this);
    bool enabled = false;
    std::wstring request = reg.BuildFaxToPcOptionXml(data, &enabled);
    int activate = enabled ? 1 : 0;
    DeviceData device;
    GetSelectedDeviceEx(&device);
    if (device.isusb)
        return FaxSettingChangeUsb(device, request, activate);
    // Nothing registered for the saved device goes to another one at its address.
    if (AnotherDeviceAnswers(device, true))
        return 0;

    wchar_t address[16] = {};
    GetLocalIPAddress(0, address);
    std::wstring computer = ComputerName();
    std::wstring deviceName = device.displayhostname ? device.hostname : device.ipaddress;
    std::wstring cred;
    XmlText::SetTagValue(cred, L"devicename", deviceName);
    XmlText::SetTagValue(cred, L"userid", computer);
    reg.SendEvent(L"pcfaxsettings.actcred", L"set", cred);

    int result = 0;
    std::wstring instance;
    if (reg.RegisterFaxToPc(deviceName, computer, address, &instance, activate == 1)) {
        if (activate == 0)
            result = 1;
        if (reg.SendFaxToPcOption(deviceName, request))
            result = 1;
    }
    if (result != 1)
        return result;
    std::wstring activation;
    XmlText::SetTagValue(activation, L"activate", activate ? L"1" : L"0");
    XmlText::SetTagValue(activation, L"instanceid", instance);
    if (activate == 1) {
        // The activation record is kept under the same device name as the credentials.
        std::wstring ids;
        XmlText::SetTagValue(ids, L"devicename", deviceName);
        XmlText::SetTagValue(ids, L"instanceid", instance);
        reg.SendEvent(L"pcfaxsettings.actcred", L"setinstanceid", ids);
    }
    reg.SendEvent(L"pcfaxsettings.sm", L"activate", activation);
    return 1;
}

// Drops this computer's fax-to-PC registration at the network device the data names (one deleted
// from the list, which need not be the selected one); another device answering at its address is
// sent nothing. 1 when the device took it.
int UIManager::FaxToPcDeregister(const std::wstring& data)
{
    const DeviceData device = namedNetworkDevice(data);
    if (tag(data, L"usb") == L"1" || device.ipaddress.empty() || AnotherDeviceAnswers(device, false))
        return 0;
    wchar_t address[16] = {};
    GetLocalIPAddress(0, address);
    std::wstring instance;
    return ScanFaxRegistration(this).RegisterFaxToPc(device.ipaddress, ComputerName(), address, &instance,
                                                     false)
               ? 1
               : 0;
}

// The fax-to-PC option exchange with a USB device; 1 when it answered "SUCCESS".
int UIManager::FaxSettingChangeUsb(const DeviceData& device, const std::wstring& request, int activate)
{
    std::string body = plat::toUtf8(request);
    std::vector<std::uint8_t> frame{0x1B, 0xF3, 0xFF, 0x00};
    putBigEndian(frame, static_cast<std::uint32_t>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());

    QVR::DeviceIO::QVRUSBDevInfo info(device.vendorid, device.productid, device.modelname);
    auto* port = static_cast<QVR::DeviceIO::QVRDMDevPort*>(info.CreatePort());
    int result = 0;
    bool answered = false;
    if (port->open() == QVR::DeviceIO::QVRDMDevPort::kOk && writeAll(*port, frame)) {
        std::vector<std::uint8_t> head, reply;
        if (readAll(*port, head, 8)) {
            std::uint32_t n = RegistrationReply::OptionReplyLength(head.data());
            const std::vector<std::uint8_t> fetch{0x1B, 0xF3, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00};
            if (n <= kMaxOptionReply && writeAll(*port, fetch) && readAll(*port, reply, n)) {
                result =
                    RegistrationReply::OptionReplyResult(std::string(reply.begin(), reply.end()), answered);
            }
        }
    }
    if (answered && result == 0) {
        const std::uint8_t in[3] = {0xF3, 0x00, 0x00};
        std::uint8_t out[8] = {};
        DWORD returned = 0;
        bool conflict =
            port->DeviceIOControl(kIoctlVendorGetCommand, in, 3, out, 8, &returned) != 0 && out[3] == 1;
        std::wstring text =
            conflict ? std::wstring(ScanFaxRegistration::kFaxConflict) + ScanFaxRegistration::kFaxOptionOff
                     : std::wstring(ScanFaxRegistration::kNotResponding);
        ScanFaxRegistration(this).ShowTranslated(text, ScanFaxRegistration::kIconExclamation);
    }
    port->releasePort();
    if (result == 1) {
        std::wstring activation;
        XmlText::SetTagValue(activation, L"activate", activate ? L"1" : L"0");
        ScanFaxRegistration(this).SendEvent(L"pcfaxsettings.sm", L"activate", activation);
    }
    return result;
}

// Registers or deregisters this computer for scan-to-PC at the device the data names.
int UIManager::ScanToPcActivate(const std::wstring& data)
{
    bool add = tag(data, L"add") == L"1";
    bool autoauth = tag(data, L"autoauth") == L"1";
    bool usb = tag(data, L"usb") == L"1";
    std::wstring portOrIp = tag(data, L"portorip");
    bool panel = tag(data, L"isDeviceLCD") == L"1";
    if (usb && panel)
        return 1;
    if (usb) {
        // The device is the one the tag text describes (vid, pid, model).
        std::wstring word, user;
        bool ok = UsbScanToPcRequest(add ? L"ADD" : L"DELETE", data, &word, &user, autoauth);
        if (!ok && word == L"REGI_BY" && !autoauth && ConfirmSingleUser(user) == kIdOk)
            ok = UsbScanToPcRequest(L"OVERWRITE", data, &word, &user, autoauth);
        return ok ? 1 : 0;
    }
    DeviceData device;
    GetSelectedDevice(&device);
    const std::wstring named = plat::toLowerAscii(portOrIp);
    const bool selected =
        named == plat::toLowerAscii(device.ipaddress) || named == plat::toLowerAscii(device.hostname);
    // Another device than the one named (the selected one, or one deleted from the list with its
    // identity) answering at the address is sent nothing.
    if (selected ? AnotherDeviceAnswers(device, true) : AnotherDeviceAnswers(namedNetworkDevice(data), false))
        return 0;
    return (panel ? ActivateScanToPcPanelDevice(portOrIp, add, autoauth)
                  : ActivateScanToPcNoPanelDevice(portOrIp, add, autoauth))
               ? 1
               : 0;
}

// Checks that the device's scan-to-PC user is the expected one; tells the user when it is not.
// Another device at the saved one's address says nothing of the saved one's user: 1, as for a
// device that does not answer.
int UIManager::ScanToPcCheckCurrentUser(const std::wstring& data)
{
    DeviceData device;
    GetSelectedDevice(&device);
    if (AnotherDeviceAnswers(device, false))
        return 1;
    std::wstring expected = L"__NO_USER__";
    XmlText::GetTagValue(data, L"userid", expected);
    std::wstring current = L"__NO_USER__";
    if (device.isusb) {
        expected = L"LOCAL_USB";
        std::wstring word;
        UsbScanToPcRequest(L"CHECK_CURRENT_USER", data, &word, &current, false);
    } else {
        ScanFaxRegistration(this).CheckCurrentScanUser(device.ipaddress, &current);
    }
    if (plat::toLowerAscii(current) != plat::toLowerAscii(expected) && current != L"__NO_USER__") {
        ShowMessageBoxLocalisedWithTags(
            L"Currently ^[USER]^ is using Scan to PC so that your Scan to PC activation "
            L"for ^[MODEL_NAME]^ has been disabled.",
            L"^[USER]^^[MODEL_NAME]^", (L"^[" + current + L"]^^[" + device.fullmodelname + L"]^").c_str(),
            0x30, nullptr);
        return 0;
    }
    return 1;
}
