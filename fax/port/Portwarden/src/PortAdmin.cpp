// Port administration: the monitor's administration commands, their client, the monitor UI and the
// port dialog exports.
#include "CConfigPortDlg.h"
#include "PortList.h"
#include "Portwarden.h"
#include "XcvClient.h"

#include "controls/QVRMessageBox.h"

#include <faxcommon/FaxPipeMessage.h>

#include <plat/registry.h>
#include <plat/text.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace faxspool;

constexpr DWORD kConfigInfoBuffer = 1024;
constexpr wchar_t kErrorCaption[] = L"Error";                                   // string 102
constexpr wchar_t kPortNameRefused[] = L"Port name is not valid or not unique"; // string 103

// An administration handle: the object it was opened on and the access the spooler granted.
struct XcvHandle {
    std::wstring object;
    DWORD granted = 0;
};

// A UTF-16 text of the input, up to its zero or the input's end.
std::wstring utf16Input(const BYTE* input, DWORD size)
{
    if (!input)
        return {};
    return faxpipe::GetText16(std::string_view(reinterpret_cast<const char*>(input), size), 0, size / 2);
}

std::string ansiInput(const BYTE* input, DWORD size)
{
    if (!input)
        return {};
    const void* zero = std::memchr(input, 0, size);
    const std::size_t n = zero ? static_cast<const BYTE*>(zero) - input : size;
    return std::string(reinterpret_cast<const char*>(input), n);
}

std::string cut(std::string s)
{
    if (s.size() > kMaxSettingText)
        s.resize(kMaxSettingText);
    return s;
}

// Whether no port of this computer has the name (an empty name is never free).
bool IsPortNameFree(const std::string& name)
{
    if (name.empty())
        return false;
    DWORD needed = 0, count = 0;
    if (EnumPortsA(nullptr, 1, nullptr, 0, &needed, &count) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return true;
    std::vector<BYTE> buffer(needed);
    if (!EnumPortsA(nullptr, 1, buffer.data(), needed, &needed, &count))
        return true;
    const auto* ports = reinterpret_cast<const PORT_INFO_1A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        if (ports[i].pName && name == ports[i].pName)
            return false;
    return true;
}

// "CALDER PC Fax Port#<i>" with the first free i.
std::string DefaultPortName()
{
    for (int i = 1;; ++i) {
        const std::string name = std::string(kMonitorName) + "#" + std::to_string(i);
        if (IsPortNameFree(name) || i > 9999)
            return name;
    }
}

// The dialog's outcome in a settings record.
void takeDialog(const CConfigPortDlg& dlg, PortSettings& record)
{
    record.network = dlg.IsNetwork();
    record.deviceName = cut(plat::toCodePage(dlg.GetDeviceName()));
    record.community = cut(plat::toCodePage(dlg.GetCommunity()));
}

BOOL failWith(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The system error a failed result stands for; one of another facility is a write that failed.
DWORD errorOf(HRESULT hr)
{
    if (SUCCEEDED(hr))
        return ERROR_SUCCESS;
    const auto bits = static_cast<std::uint32_t>(hr);
    return (bits & 0xFFFF0000u) == 0x80070000u ? bits & 0xFFFFu : ERROR_CANTWRITE;
}

BOOL AddPortUI(const wchar_t* server, void* owner, const wchar_t* monitorName, wchar_t**)
{
    try {
        XcvMonitor monitor(XcvServerPrefix(server),
                           plat::toCodePage(monitorName ? monitorName : kMonitorNameW));
        CConfigPortDlg dlg(true, false, L"", true, L"", plat::fromCodePage(DefaultPortName()));
        bool confirmed = dlg.DoModal(static_cast<QWidget*>(owner)) == 1;
        PortSettings record;
        if (confirmed) {
            takeDialog(dlg, record);
            record.portName = cut(plat::toCodePage(dlg.PortName()));
            if (!IsPortNameFree(record.portName)) {
                QVRMessageBox box(static_cast<QWidget*>(owner), kErrorCaption, kPortNameRefused, 0x10, L"");
                box.DoModal();
                confirmed = false;
            }
        }
        if (!confirmed)
            return failWith(ERROR_CANCELLED);
        monitor.AddPort(record.portName);
        if (const DWORD status = monitor.ConfigPort(record); status != ERROR_SUCCESS)
            return failWith(status);
        return TRUE;
    } catch (const XcvException& e) {
        return failWith(e.Error());
    }
}

BOOL ConfigurePortUI(const wchar_t* server, void* owner, const wchar_t* portName)
{
    try {
        const std::string name = cut(plat::toCodePage(portName ? portName : L""));
        XcvPort port(XcvServerPrefix(server), name);
        PortSettings record;
        record.portName = name;
        port.GetConfigInfo(record);
        record.portName = name;
        CConfigPortDlg dlg(false, record.network, plat::fromCodePage(record.deviceName), true,
                           plat::fromCodePage(record.community), plat::fromCodePage(name));
        bool confirmed = dlg.DoModal(static_cast<QWidget*>(owner)) == 1;
        if (confirmed) {
            takeDialog(dlg, record);
        } else {
            const std::string held = cut(plat::toCodePage(dlg.HeldCommunity()));
            if (held != record.community) {
                record.community = held;
                confirmed = true;
            }
        }
        if (confirmed)
            if (const DWORD status = port.ConfigPort(record); status != ERROR_SUCCESS)
                return failWith(status);
        return TRUE;
    } catch (const XcvException& e) {
        return failWith(e.Error());
    }
}

BOOL DeletePortUI(const wchar_t* server, void*, const wchar_t* portName)
{
    try {
        const std::wstring name = portName ? portName : L"";
        XcvPort port(XcvServerPrefix(server), plat::toCodePage(name));
        port.DeletePort(name);
        return TRUE;
    } catch (const XcvException& e) {
        return failWith(e.Error());
    }
}

MONITORUI g_ui = {32, &AddPortUI, &ConfigurePortUI, &DeletePortUI};

} // namespace

std::string XcvServerPrefix(const wchar_t* serverName)
{
    if (!serverName || !*serverName)
        return {};
    return plat::toCodePage(serverName) + "\\";
}

XcvObject::XcvObject(const std::string& serverPrefix, const char* kind, const std::string& name)
{
    const std::string object = serverPrefix + kind + name;
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    if (!OpenPrinterA(object.c_str(), &handle_, &defaults))
        throw XcvException(GetLastError());
}

XcvObject::~XcvObject()
{
    if (handle_)
        ClosePrinter(handle_);
}

DWORD XcvObject::Data(const wchar_t* command, const void* input, DWORD inputSize, void* output,
                      DWORD outputSize)
{
    DWORD needed = 0, status = 0;
    if (!XcvDataW(handle_, command, static_cast<const BYTE*>(input), inputSize, static_cast<BYTE*>(output),
                  outputSize, &needed, &status))
        throw XcvException(GetLastError());
    return status;
}

DWORD XcvObject::AddPort(const std::string& portName)
{
    const std::u16string name = plat::toUtf16(plat::fromCodePage(portName)) + u'\0';
    return Data(L"AddPort", name.data(), static_cast<DWORD>(name.size() * 2), nullptr, 0);
}

DWORD XcvObject::DeletePort(const std::wstring& portName)
{
    const std::u16string name = plat::toUtf16(portName) + u'\0';
    return Data(L"DeletePort", name.data(), static_cast<DWORD>(name.size() * 2), nullptr, 0);
}

DWORD XcvObject::ConfigPort(const PortSettings& settings)
{
    const std::string record = settings.Serialize();
    return Data(L"ConfigPort", record.data(), static_cast<DWORD>(record.size()), nullptr, 0);
}

DWORD XcvObject::GetConfigInfo(PortSettings& settings)
{
    std::vector<BYTE> out(kConfigInfoBuffer, 0);
    const std::string name = settings.portName + '\0';
    const DWORD status =
        Data(L"GetConfigInfo", name.data(), static_cast<DWORD>(name.size()), out.data(), kConfigInfoBuffer);
    // A refused command leaves the zeroed buffer, which reads as an empty record.
    PortSettings read;
    if (SUCCEEDED(read.Deserialize(out.data(), out.size())))
        settings = read;
    else
        settings = PortSettings{};
    return status;
}

namespace portwarden {

MONITORUI* InitializePrintMonitorUI()
{
    return &g_ui;
}

BOOL XcvOpenPort(HANDLE, const wchar_t* object, DWORD grantedAccess, HANDLE* xcv)
{
    if (!xcv)
        return failWith(ERROR_INVALID_PARAMETER);
    *xcv = new XcvHandle{object ? object : L"", grantedAccess};
    return TRUE;
}

BOOL XcvClosePort(HANDLE xcv)
{
    delete static_cast<XcvHandle*>(xcv);
    return TRUE;
}

DWORD XcvDataPort(HANDLE xcv, const wchar_t* command, LPBYTE input, DWORD inputSize, LPBYTE output,
                  DWORD outputSize, DWORD* needed)
{
    const auto* handle = static_cast<const XcvHandle*>(xcv);
    PortList* list = Monitor();
    if (!handle || !command || !list)
        return ERROR_INVALID_PARAMETER;
    const std::wstring name = command;
    const bool admin = (handle->granted & SERVER_ACCESS_ADMINISTER) != 0;
    if (name == L"MonitorUI") {
        const std::size_t bytes = sizeof kMonitorUiFile;
        if (needed)
            *needed = static_cast<DWORD>(bytes);
        if (!output || outputSize < bytes)
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(output, kMonitorUiFile, bytes);
        return ERROR_SUCCESS;
    }
    if (name == L"AddPort") {
        if (!admin)
            return ERROR_ACCESS_DENIED;
        PortSettings settings;
        settings.portName = cut(plat::toCodePage(utf16Input(input, inputSize)));
        settings.Load();
        list->AddPort(settings);
        return ERROR_SUCCESS;
    }
    if (name == L"DeletePort") {
        if (!admin)
            return ERROR_ACCESS_DENIED;
        if (FaxPort* port = list->FindPort(cut(plat::toCodePage(utf16Input(input, inputSize)))))
            list->RemovePort(port);
        return ERROR_SUCCESS;
    }
    if (name == L"GetConfigInfo") {
        FaxPort* port = list->FindPort(cut(ansiInput(input, inputSize)));
        if (!port)
            return ERROR_INVALID_PARAMETER;
        // The SNMP community is the administrators' to read, as on the port pipe.
        PortSettings settings = port->Settings();
        if (!admin)
            settings.community.clear();
        const std::string record = settings.Serialize();
        if (needed)
            *needed = static_cast<DWORD>(record.size());
        if (!output || outputSize < record.size())
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(output, record.data(), record.size());
        return ERROR_SUCCESS;
    }
    if (name == L"ConfigPort") {
        if (!admin)
            return ERROR_ACCESS_DENIED;
        PortSettings settings;
        if (FAILED(settings.Deserialize(input, inputSize)))
            return ERROR_INVALID_PARAMETER;
        FaxPort* port = list->FindPort(settings.portName);
        if (!port)
            return ERROR_INVALID_PARAMETER;
        return errorOf(port->ApplySettings(settings));
    }
    return ERROR_INVALID_PARAMETER;
}

HRESULT ShowConfigurePortDlgEx3(void* owner, const wchar_t* portName, wchar_t* address, wchar_t* community,
                                BOOL* ok, std::wstring* description, std::wstring* location,
                                std::wstring* deviceId)
{
    if (!portName || !ok || !description || !location || !deviceId)
        return E_INVALIDARG;
    *ok = FALSE;
    try {
        const std::wstring start = address ? std::wstring(address).substr(0, 259) : std::wstring();
        const bool network = !start.empty();
        const std::wstring startCommunity =
            network && community ? std::wstring(community).substr(0, 259) : L"";
        CConfigPortDlg dlg(false, network, start, community != nullptr, startCommunity, portName);
        bool confirmed = dlg.DoModal(static_cast<QWidget*>(owner)) == 1;
        std::wstring newAddress = start, newCommunity = startCommunity;
        if (confirmed) {
            newAddress = dlg.GetDeviceName();
            newCommunity = dlg.GetCommunity();
        } else if (dlg.HeldCommunity() != startCommunity) {
            newCommunity = dlg.HeldCommunity();
            confirmed = true;
        }
        if (!confirmed)
            return S_OK;
        const auto copyBack = [](wchar_t* buffer, const std::wstring& text) {
            const std::wstring t = text.substr(0, 259);
            std::wmemcpy(buffer, t.c_str(), t.size() + 1);
        };
        if (address)
            copyBack(address, newAddress);
        if (community)
            copyBack(community, newCommunity);
        *description = dlg.Description();
        *location = dlg.Location();
        *deviceId = dlg.DeviceId();
        *ok = TRUE;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT ShowConfigurePortDlgEx2(void* owner, const wchar_t* portName, wchar_t* address, BOOL* ok,
                                std::wstring* description, std::wstring* location, std::wstring* deviceId)
{
    return ShowConfigurePortDlgEx3(owner, portName, address, nullptr, ok, description, location, deviceId);
}

HRESULT ShowConfigurePortDlgEx(void* owner, const wchar_t* portName, wchar_t* address, BOOL* ok)
{
    std::wstring description, location, deviceId;
    return ShowConfigurePortDlgEx3(owner, portName, address, nullptr, ok, &description, &location, &deviceId);
}

HRESULT ShowConfigurePortDlg(const wchar_t* portName, wchar_t* address, BOOL* ok)
{
    return ShowConfigurePortDlgEx(nullptr, portName, address, ok);
}

HRESULT SetIpAddress(const wchar_t* portName, const wchar_t* deviceName)
{
    if (!portName)
        return E_INVALIDARG;
    try {
        PortSettings record;
        record.portName = cut(plat::toCodePage(portName));
        record.deviceName = cut(plat::toCodePage(deviceName ? deviceName : L""));
        record.network = !record.deviceName.empty();
        XcvPort port("", record.portName);
        const DWORD status = port.ConfigPort(record);
        return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
    } catch (const XcvException& e) {
        return HRESULT_FROM_WIN32(e.Error());
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace portwarden
