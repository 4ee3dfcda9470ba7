// The UI manager of the PC-fax tests: the alert tests' one (the shell's configuration, message
// boxes, dialogs, devices) with the fax notifications answered by a hook and recorded, the
// status reply, the capability document and the SNMP community.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <string>
#include <vector>

#include "AlertTestUI.h"
#include "RaDorTestFiles.h"

namespace radortest {

class FaxTestUI : public alerttest::TestUI {
public:
    struct Notice {
        std::wstring name;
        std::wstring value;
    };
    std::vector<Notice> notices;
    std::function<int(const std::wstring& value)> faxSettingChange = [](const std::wstring&) { return 1; };
    std::wstring capabilityFile;
    std::wstring community;
    std::wstring statusReply = L"Ready";
    int deviceStatus = 1; // "GET_DEVICE_STATUS": 0 when the saved device does not answer as itself
    // The status request waits while held.
    std::mutex statusLock;
    std::condition_variable statusGate;
    bool statusHeld = false;
    std::atomic<int> statusRequests{0};

    int NotifyManager(const wchar_t* name, const wchar_t* value) override
    {
        notices.push_back({name, value});
        if (std::wstring(name) == L"GET_DEVICE_STATUS")
            return deviceStatus;
        return std::wstring(name) == L"FAX_SETTING_CHANGE" ? faxSettingChange(value) : 0;
    }
    int NotifyManagerWithReply(const wchar_t* name, const wchar_t*, wchar_t* reply) override
    {
        ++statusRequests;
        std::unique_lock<std::mutex> l(statusLock);
        statusGate.wait(l, [this] { return !statusHeld; });
        if (std::wstring(name) != L"GET_FAX_STATUS")
            return 0;
        std::wcsncpy(reply, statusReply.c_str(), 99);
        return 1;
    }
    // Lets a held status request go on.
    void ReleaseStatus()
    {
        {
            std::lock_guard<std::mutex> l(statusLock);
            statusHeld = false;
        }
        statusGate.notify_all();
    }
    std::wstring GetDeviceData(DeviceData&, const std::wstring& kind, bool*, bool) override
    {
        return kind == L"CAP" ? capabilityFile : std::wstring();
    }
    std::wstring GetSnmpCommunityName() override { return community; }
    // The values of every "FAX_SETTING_CHANGE" so far.
    std::vector<std::wstring> FaxChanges() const
    {
        std::vector<std::wstring> out;
        for (const Notice& n : notices)
            if (n.name == L"FAX_SETTING_CHANGE")
                out.push_back(n.value);
        return out;
    }
};

// A network device of the list.
inline DeviceData networkDevice(const wchar_t* address, bool fax = true)
{
    DeviceData d;
    d.ipaddress = address;
    d.modelname = L"QVR M5521cdn";
    d.status = 2;
    d.uniqueid = 1;
    d.devicecaps.bisfax = fax ? 1 : 0;
    return d;
}

// A USB device of the list.
inline DeviceData usbDevice(const wchar_t* port)
{
    DeviceData d;
    d.isusb = 1;
    d.portname = port;
    d.modelname = L"QVR M5521cdn";
    d.vendorid = 0x1A2B;
    d.productid = 0x3C4D;
    d.status = 2;
    d.uniqueid = 1;
    d.devicecaps.bisfax = 1;
    return d;
}

// A capability fixture of these tests.
inline std::wstring fixture(const char* name)
{
    return plat::fromUtf8(std::string(QVR_RADOR_FIXTURES) + "/" + name);
}

} // namespace radortest
