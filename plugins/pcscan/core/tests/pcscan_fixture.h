// What the PC-scan core's tests share: a UI manager that hands out a configuration read from the
// shipped Config.xml, a localization service and a capability document path, and the capability
// fixtures of the simulated device.
#pragma once

#include "IConfig.h"
#include "common/MsXmlWrapper.h"
#include "pcscan/ScanProfileMgr.h"
#include "qvrtest/fakelocalize.h"
#include "qvrtest/fakeuimanager.h"

#include <common/DeviceData.h>
#include <plat/text.h>
#include <plat/xml.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pcscantest {

// A capability fixture of the simulated device by file name ("CAP.XML" is the full one).
inline std::wstring capFixture(const std::string& name)
{
    std::string folder = QVR_DEVSIM_FIXTURES;
    return plat::fromUtf8(name == "CAP.XML" ? folder + "/CAP.XML" : folder + "/cap/" + name);
}

// A file's bytes.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The configuration entries of the shipped Config.xml, as the store answers them: the entry's
// element as text.
class ShippedConfig : public IConfig {
public:
    std::map<std::wstring, std::wstring> overrides; // "section/key" -> value; empty removes

    long GetConfigDataEx(BYTE, std::wstring section, std::wstring key, std::wstring& value) override
    {
        return GetConfigData(section, key, value);
    }
    long GetConfigData(std::wstring section, std::wstring key, std::wstring& value) override
    {
        auto it = overrides.find(section + L"/" + key);
        if (it != overrides.end()) {
            if (it->second.empty())
                return 1;
            value = it->second;
            return 0;
        }
        MsXmlWrapper doc(L"" QVR_SHELL_CONFIG_XML, true);
        xmlNode* n = doc.SelectFirst(L"/QVRConfig/section[@id='" + section + L"']/" + key);
        if (n == nullptr)
            return 1;
        value = plat::fromUtf8(plat::xml::serializeNode(n));
        return 0;
    }
    long GetUserConfigData(std::wstring section, std::wstring key, std::wstring& value) override
    {
        return GetConfigData(section, key, value);
    }
    long SetConfigDataEx(BYTE, std::wstring, std::wstring, std::wstring&) override { return 1; }
    long SetConfigData(std::wstring, std::wstring, std::wstring&) override { return 1; }
    long SetUserConfigData(std::wstring, std::wstring, std::wstring&) override { return 1; }
    HRESULT GetRequirement(const wchar_t*, ReqrMnts**) override { return E_FAIL; }
};

// A UI manager with the shipped configuration, the test localization, a capability path and a
// selected device; it records the script calls.
class TestUIManager : public qvrtest::FakeUIManager {
public:
    ShippedConfig config;
    qvrtest::FakeLocalize localize;
    std::wstring capsPath;
    std::vector<std::wstring> documentRequests; // kind and path-only flag of each request
    DeviceData selected;
    std::vector<std::wstring> scripts; // "screen/function/argument" of each script call
    bool anotherDevice = false;        // another device answers at the selected one's address
    std::vector<std::wstring> notified; // the names of the notifications, in order

    int GetSelectedDevice(DeviceData* out) override
    {
        *out = selected;
        return 1;
    }
    BOOL callJavaScript(const wchar_t* function, DISPPARAMS* params, VARIANT*, const wchar_t* screen) override
    {
        std::wstring arg = params != nullptr && params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR
                               ? params->rgvarg[0].bstrVal.str()
                               : L"?";
        scripts.push_back(std::wstring(screen) + L"/" + function + L"/" + arg);
        return 1;
    }

    int NotifyManager(const wchar_t* name, const wchar_t*) override
    {
        notified.emplace_back(name);
        return notified.back() == L"ANOTHER_DEVICE_ANSWERS" && anotherDevice ? 1 : 0;
    }

    IConfig* GetConfig() override { return &config; }
    ILocalize* GetLocalize() override { return &localize; }
    std::wstring GetDeviceData(DeviceData&, const std::wstring& kind, bool* renewed, bool pathOnly) override
    {
        documentRequests.push_back(kind + (pathOnly ? L"/path" : L"/fetch") +
                                   (renewed != nullptr && !*renewed ? L"/clear" : L""));
        return capsPath;
    }
};

// A fresh profile manager set up with the UI manager and the device of a capability fixture.
inline ScanProfileMgr* freshManager(TestUIManager& ui, const std::string& capFile)
{
    ScanProfileMgr::DestroyInstance();
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    mgr->Initialize(&ui);
    ui.capsPath = capFixture(capFile);
    DeviceData device;
    mgr->caps_.Load(&ui, device);
    return mgr;
}

} // namespace pcscantest
