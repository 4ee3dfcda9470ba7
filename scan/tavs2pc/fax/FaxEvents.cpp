// The fax-to-PC events of the device task.
#include "FaxEvents.h"

#include "common/DeviceIdText.h"

#include "FaxProcessor.h"
#include "LocalizedTexts.h"
#include "ModuleLock.h"
#include "MonitorRecord.h"
#include "TavS2PCLog.h"
#include "TavTaskNotifyCallback.h"
#include "TrayIconWindow.h"

#include <PCScanConfig/IFaxConfig_CALDER.h>
#include <PCScanConfig/IWexConfig_CALDER.h>
#include <plat/msgloop.h>
#include <plat/text.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace fax2pc {

namespace {

#define EV_LOG(...) S2PC_TRACE_DEBUG(__VA_ARGS__)

std::mutex g_lock;
// The program's conflict window: the icon "Fax To PC" made again for each message, its balloon
// served for 10 seconds, then closed.
class TrayConflict : public ConflictTray {
public:
    void Show(const std::wstring& text) override
    {
        if (!tray_.handle())
            tray_.create();
        tray_.ShowStatusMessage(text);
        plat::pumpMessagesAndEvents(10000);
        plat::postMessage(tray_.handle(), plat::WM_CLOSE, 0, 0);
        plat::dispatchMessages();
    }

private:
    s2pcfax::CTrayIconWnd tray_{L"Fax To PC"};
};

ConflictTrayFactory g_trayFactory;
// The tray window of the run's conflict messages, made on first need.
std::unique_ptr<ConflictTray> m_pTrayIconWnd;
// The processors handed jobs: each ends its window and the run; they go with the program.
std::vector<plat::com::ComPtr<CF2RADorProcessor>> g_processors;

// The texts of the network and the USB road.
struct Texts {
    const char* createFailed;
    const char* profile;
    const char* parseFailed;
};
constexpr Texts kNetwork{
    "CTavTaskNotifyCallback::OnEventNotify: Failure to get Wex xml (CoCreateInstance is fail %d) \n",
    "CTavTaskNotifyCallback::OnEventNotify: GetFaxProfile from QVR-> %s \n",
    "CTavTaskNotifyCallback::OnEventNotify: Failure to parse Wex xml \n"};
constexpr Texts kUsb{
    "[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: Failure to get Wex xml (CoCreateInstance is fail %d)",
    "[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: GetFaxProfile from QVR-> %s",
    "[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: Failure to parse Wex xml"};

// The device's fax settings from the configuration server, loaded; the object stays for the event.
HRESULT LoadSettings(const std::wstring& device, const Texts& texts, plat::com::ComPtr<IWexConfig_CALDER>& wex,
                     XMLNSProtocol::pcfaxconfig& doc)
{
    HRESULT hr = CoCreateInstance(CLSID_WexConfig, nullptr, CLSCTX_ALL, wex);
    if (FAILED(hr) || !wex) {
        EV_LOG(texts.createFailed, static_cast<int>(hr));
        return E_FAIL;
    }
    BSTR profile;
    wex->GetFaxProfile(&profile, BSTR(device));
    const std::string text = plat::toUtf8(profile.str());
    EV_LOG(texts.profile, text.c_str());
    if (doc.Load(text) != 0) {
        EV_LOG("%s", texts.parseFailed);
        return E_FAIL;
    }
    return S_OK;
}

// Hands a job to a new processor: false when its settings were refused.
bool HandJob(XMLNSProtocol::pcfaxconfig& doc, const tagS2PC_ConnectionInfo& info)
{
    plat::com::ComPtr<CF2RADorProcessor> processor = plat::com::makeObject<CF2RADorProcessor>();
    if (!processor)
        return true;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_processors.push_back(processor);
    }
    if (!processor->create())
        return true;
    if (!processor->SetScanProfile(doc.ToString(), &info)) {
        processor->destroy();
        return false;
    }
    s2pc::MarkJobStarted();
    plat::postMessage(processor->handle(), CF2RADorProcessor::StartMessage(), 0, 0);
    return true;
}

// Copies text into a record field, cut to leave its zero.
void CopyField(char* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The common reader's value of the key in the device id up to the next ';' (to the end when `toEnd`
// and none, else empty).
bool IdField(const std::wstring& id, const wchar_t* key, bool toEnd, std::wstring& out)
{
    DeviceIdText::Options options;
    options.unclosedEmpty = !toEnd;
    return DeviceIdText::Value(id, {key}, out, options);
}

void ShowConflict()
{
    ConflictTrayFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        factory = g_trayFactory;
    }
    if (!m_pTrayIconWnd)
        m_pTrayIconWnd = factory ? factory() : std::make_unique<TrayConflict>();
    const std::wstring text = s2pc::LocalizedText(L"FaxToPC", L"FXOFFMSG", kConflictText);
    if (m_pTrayIconWnd)
        m_pTrayIconWnd->Show(text);
}

} // namespace

void SetConflictTrayFactory(ConflictTrayFactory factory)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_trayFactory = std::move(factory);
}

HRESULT OnNetworkFaxEvent(const BYTE* record, std::size_t size, const BYTE* data)
{
    const s2pcdevice::MonitorRecord monitor(record, size);
    const std::string address = monitor.Address();
    plat::com::ComPtr<IWexConfig_CALDER> wex;
    XMLNSProtocol::pcfaxconfig doc;
    if (HRESULT hr = LoadSettings(plat::fromCodePage(address), kNetwork, wex, doc); FAILED(hr))
        return hr;

    if (data[0] & 0x02) {
        if (g_bScanEngineEntered || s2pc::JobStarted())
            return CTavTaskNotifyCallback::LaterRun();
        tagS2PC_ConnectionInfo info{};
        CopyField(info.arcIPAddress, sizeof info.arcIPAddress, address);
        if (!HandJob(doc, info)) {
            EV_LOG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: _pFaxCore->SetFaxProfile fail");
            return E_FAIL;
        }
    }
    if (data[0] & 0x04) {
        plat::com::ComPtr<IFaxConfig_CALDER> fax;
        HRESULT hr = CoCreateInstance(CLSID_QVRFaxConfig, nullptr, CLSCTX_ALL, fax);
        if (FAILED(hr) || !fax) {
            EV_LOG("[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: Failure to get Wex xml (CoCreateInstance is "
                   "fail %d)",
                   static_cast<int>(hr));
            return E_FAIL;
        }
        hr = fax->HandleFax2pcUserRegistration(BSTR(plat::fromCodePage(address)), INTERFACE_NW);
        EV_LOG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: User Registration Timed out, call "
               "HandleFax2pcUserRegistration(%s) : %x",
               address.c_str(), static_cast<unsigned>(hr));
    }
    return S_OK;
}

HRESULT OnUsbFaxEvent(const BYTE* record, std::size_t size, const BYTE* data)
{
    const s2pcdevice::MonitorRecord monitor(record, size);
    const std::wstring port = monitor.UsbPort();
    plat::com::ComPtr<IWexConfig_CALDER> wex;
    XMLNSProtocol::pcfaxconfig doc;
    if (HRESULT hr = LoadSettings(port, kUsb, wex, doc); FAILED(hr))
        return hr;

    if (data[2] == 0) {
        if (data[3] == 0) {
            wex->SetFaxEnableStatus(BSTR(port), BSTR(std::wstring(L"1")));
            EV_LOG("[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: SetFaxEnableStatus to QVR-> Enabled");
        } else if (data[3] == 1) {
            wex->SetFaxEnableStatus(BSTR(port), BSTR(std::wstring(L"0")));
            EV_LOG("[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: SetFaxEnableStatus to QVR-> Disabled");
            ShowConflict();
        }
    } else if (data[2] == 1) {
        // The end of the run's job would end this one with the run: it waits for the next run.
        if (g_bScanEngineEntered || s2pc::JobStarted())
            return CTavTaskNotifyCallback::LaterRun();
        tagS2PC_ConnectionInfo info{};
        const std::wstring id = monitor.UsbDeviceId();
        std::wstring model;
        EV_LOG("[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: strDeviceID: ");
        if (!IdField(id, L"MDL", false, model))
            model = id;
        CopyField(info.arcModelName, sizeof info.arcModelName, plat::toCodePage(model));
        std::wstring maker;
        if (IdField(id, L"MFG", true, maker)) {
            CopyField(info.arcMFG, sizeof info.arcMFG, plat::toCodePage(maker));
        } else {
            CopyField(info.arcMFG, sizeof info.arcMFG, "CALDER");
            EV_LOG("[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: Keeping default MFG.");
        }
        info.dwUsbId = monitor.UsbId();
        if (!HandJob(doc, info))
            return E_FAIL;
    }
    return S_OK;
}

void InstallFaxEvents()
{
    using K = CTavTaskNotifyCallback::EventKind;
    CTavTaskNotifyCallback::SetEventHandler(K::NetworkFax,
                                            [](ULONG, const BYTE* record, std::size_t size, const BYTE* data) {
                                                return OnNetworkFaxEvent(record, size, data);
                                            });
    CTavTaskNotifyCallback::SetEventHandler(K::UsbFax, [](ULONG, const BYTE* record, std::size_t size, const BYTE* data) {
        return OnUsbFaxEvent(record, size, data);
    });
}

void UninstallFaxEvents()
{
    using K = CTavTaskNotifyCallback::EventKind;
    CTavTaskNotifyCallback::SetEventHandler(K::NetworkFax, nullptr);
    CTavTaskNotifyCallback::SetEventHandler(K::UsbFax, nullptr);
    std::vector<plat::com::ComPtr<CF2RADorProcessor>> processors;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        processors.swap(g_processors);
    }
    processors.clear();
    m_pTrayIconWnd.reset();
}

} // namespace fax2pc
