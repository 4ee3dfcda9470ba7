// The network scan-to-PC events.
#include "ScanEvents.h"

#include "common/DeviceIdText.h"

#include "DeviceExchanges.h"
#include "DeviceRecords.h"
#include "ModuleLock.h"
#include "MonitorRecord.h"
#include "S2PCScanProcessor.h"
#include "SCapXmlProtocol.h"
#include "SScanXmlProtocol_LPixop.h"
#include "SScanXmlProtocol_Pixop.h"
#include "SXMLHelper.h"
#include "TavS2PCLog.h"
#include "TavTaskNotifyCallback.h"
#include "USBRequestHelper.h"
#include "XMLNSProtocolHelper.h"

#include <PCScanConfig/IWexConfig_CALDER.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace s2pcscan {
namespace {

using SXMLProtocolHelper::SXMLHelper;

std::mutex g_lock;
std::vector<plat::com::ComPtr<CS2PCScanProcessor>> g_processors; // the run's jobs, let go at its end

// Copies text into a record field, cut to leave its zero.
void CopyField(char* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

} // namespace

// A processor with its window and profile, then the start message.
HRESULT HandScanJob(std::string& profile, int index, const tagS2PC_ConnectionInfo& record, bool usb)
{
    plat::com::ComPtr<CS2PCScanProcessor> processor = plat::com::makeObject<CS2PCScanProcessor>();
    if (!processor)
        return S_OK;
    g_bScanEngineEntered = 1;
    plat::trace(usb ? "CTavTaskNotifyCallback::OnEventNotify: After entering pScanEngine -> 1"
                    : "CTavTaskNotifyCallback::OnEventNotify:: After entering pScanEngine");
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_processors.push_back(processor);
    }
    processor->create();
    tagS2PC_ConnectionInfo copy = record;
    if (!processor->SetScanProfile(profile, index, &copy)) {
        // Nothing would end this run: the window goes and a later start may run.
        processor->destroy();
        g_bScanEngineEntered = 0;
        return E_FAIL;
    }
    s2pc::MarkJobStarted();
    plat::postMessage(processor->handle(), plat::registerWindowMessage(L"Zelo Start detecting scanners"), 0, 0);
    return S_OK;
}

// Preparation, then the application list, the scan start and the registration by the first byte.
HRESULT OnNetworkScanEvent(const BYTE* monitor, std::size_t size, const BYTE* data)
{
    const s2pcdevice::MonitorRecord record(monitor, size);
    const std::string address = record.Address();
    std::string text = s2pcdevice::GetWexScanProfileUTF8(address);
    if (!SXMLHelper::IsXMLDocument(text))
        return E_FAIL;
    std::unique_ptr<SXMLProtocolHelper::IScanXMLProtocol> protocol;
    if (SXMLHelper::GetScanMethod(text) == 1)
        protocol = std::make_unique<SXMLProtocolHelper::SScanXmlProtocol_LPixop>();
    else
        protocol = std::make_unique<SXMLProtocolHelper::SScanXmlProtocol_Pixop>();
    protocol->SetSource(text);

    tagS2PC_ConnectionInfo info{};
    CopyField(info.arcIPAddress, sizeof info.arcIPAddress, address);
    SXMLProtocolHelper::SCapXmlProtocol capability;
    capability.SetSource(s2pcdevice::GetCapabilityXML(address));
    char path[260] = {};
    if (s2pcdevice::GetTempRegistryNetwork(monitor, size, capability.GetModelName(), path, sizeof path))
        CopyField(info.arcDeviceRegPath, sizeof info.arcDeviceRegPath, path);
    S2PC_TRACE_DEBUG("CTavTaskNotifyCallback::OnEventNotify: _conninfo.arcIPAddress : %s, _conninfo.arcDeviceRegPath(%s) "
                     "Data[0]=%d\n",
                     info.arcIPAddress, info.arcDeviceRegPath, data[0]);
    const BYTE d0 = data[0];

    if (d0 & 0x01) {
        if (g_bScanEngineEntered || s2pc::JobStarted())
            return CTavTaskNotifyCallback::LaterRun();
        // The panel's list was asked for: the run lasts until a job ends it.
        s2pc::LockModule();
        std::string post = SXMLHelper::GetPostURL(text);
        if (post.empty())
            post = capability.GetPostURL();
        s2pcdevice::SendAppList(protocol->get_XML_SCAN_APP_LIST(), address, post);
        s2pcdevice::ChangePollingInterval(address, s2pcdevice::InterfaceNetwork, 500, true);
    }

    if (d0 & 0x0A) {
        if (g_bScanEngineEntered || s2pc::JobStarted())
            return CTavTaskNotifyCallback::LaterRun();
        int index = -1;
        SXMLProtocolHelper::SScanXmlProtocol_Pixop uiReader;
        uiReader.SetSource(text);
        if (uiReader.GetUIType() == "NoneLCD") {
            index = 0;
        } else {
            s2pcdevice::ChangePollingInterval(address, s2pcdevice::InterfaceNetwork, 3000, true);
            std::string get = SXMLHelper::GetGetURL(text);
            if (get.empty()) {
                SXMLProtocolHelper::SCapXmlProtocol again;
                again.SetSource(s2pcdevice::GetCapabilityXML(address));
                get = again.GetGetURL();
            }
            std::string selection;
            if (FAILED(s2pcdevice::RequestUserSelection(address, get, selection))) {
                S2PC_TRACE_DEBUG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: To get user_select.xml was fail");
                return E_FAIL;
            }
            index = -1;
            protocol->merge_XML_SCAN_SET_OPTION(selection, &index);
            S2PC_TRACE_DEBUG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: deviceoption(%s) \n", selection.c_str());
            if (index < 0)
                return E_FAIL;
        }
        std::string merged = protocol->GetXMLString();
        if (FAILED(HandScanJob(merged, index, info, false)))
            return E_FAIL;
    }

    if (d0 == 0x04 || d0 == 0x16) {
        plat::com::ComPtr<IWexConfig_CALDER> wex;
        const HRESULT created = CoCreateInstance(CLSID_WexConfig, nullptr, CLSCTX_ALL, wex);
        if (FAILED(created) || !wex) {
            S2PC_TRACE_DEBUG("[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: Failure to get Wex xml (CoCreateInstance "
                             "is fail %d)",
                             static_cast<int>(created));
            return E_FAIL;
        }
        const HRESULT hr = wex->HandleScan2pcUserRegistration(BSTR(plat::fromCodePage(address)), INTERFACE_NW);
        S2PC_TRACE_DEBUG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: User Registration Timed out, call "
                         "HandleScan2pcUserRegistration(%s) : %x",
                         address.c_str(), static_cast<unsigned>(hr));
    }
    return S_OK;
}

// The settings for the port, the device from the record, then the scan start, the application list
// or the registration by the third byte.
HRESULT OnUsbScanEvent(const BYTE* monitor, std::size_t size, const BYTE* data)
{
    const s2pcdevice::MonitorRecord record(monitor, size);
    const std::wstring port = record.UsbPort();
    plat::com::ComPtr<IWexConfig_CALDER> wex;
    HRESULT hr = CoCreateInstance(CLSID_WexConfig, nullptr, CLSCTX_ALL, wex);
    if (FAILED(hr) || !wex) {
        S2PC_TRACE_DEBUG("[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: Failure to get Wex xml (CoCreateInstance is "
                         "fail %d)",
                         static_cast<int>(hr));
        return E_FAIL;
    }
    BSTR list;
    hr = wex->GetScanProfileList(&list, BSTR(port), -1);
    S2PC_TRACE_DEBUG("[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: GetScanProfileList  HRESULT=%ld",
                     static_cast<long>(hr));
    XMLNSProtocolLPixop::qvrscanxml doc;
    if (doc.Load(plat::toUtf8(list.str())) != 0) {
        S2PC_TRACE_DEBUG("[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: Failure to parse Wex xml");
        return E_FAIL;
    }
    wex.reset();
    if (!doc.GetProfilesNode()) {
        S2PC_TRACE_DEBUG("[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: Failure to get profiles from Wex xml");
        return E_FAIL;
    }

    tagS2PC_ConnectionInfo info{};
    const std::wstring id = record.UsbDeviceId();
    DeviceIdText::Options closedOnly;
    closedOnly.unclosedEmpty = true;
    const std::wstring model = DeviceIdText::ValueOr(id, {L"MDL"}, id, closedOnly);
    CopyField(info.arcModelName, sizeof info.arcModelName, plat::toCodePage(model));
    info.dwUsbId = record.UsbId();
    char path[260] = {};
    if (s2pcdevice::GetTempRegistryUSB(monitor, size, path, sizeof path))
        CopyField(info.arcDeviceRegPath, sizeof info.arcDeviceRegPath, path);
    S2PC_TRACE_DEBUG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: _conninfo : %s\n", info.arcModelName);
    S2PC_TRACE_DEBUG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: _conninfo : %x\n",
                     static_cast<unsigned>(info.dwUsbId));
    S2PC_TRACE_DEBUG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: _conninfo : %s\n", info.arcDeviceRegPath);
    USBApplicationList usb;
    usb.SetDeviceName(info.arcModelName);

    const BYTE d2 = data[2];
    if (d2 == 1 || d2 == 3) {
        if (g_bScanEngineEntered || s2pc::JobStarted())
            return CTavTaskNotifyCallback::LaterRun();
        int index = -1;
        if (doc.GetUIType() == "NoneLCD") {
            index = 0;
        } else {
            std::string choice;
            if (usb.getDeviceOption(choice) < 1) {
                S2PC_TRACE_DEBUG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: getDeviceOption fail \n");
                return E_FAIL;
            }
            S2PC_TRACE_DEBUG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: getDeviceOption %s", choice.c_str());
            index = -1;
            doc.merge_XML_SCAN_SET_OPTION(choice, &index);
            if (index < 0) {
                S2PC_TRACE_DEBUG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: merge_XML_SCAN_SET_OPTION :fail %d",
                                 index);
                return E_FAIL;
            }
        }
        std::string text = doc.ToString();
        if (FAILED(HandScanJob(text, index, info, true)))
            return E_FAIL;
    } else if (d2 == 2) {
        s2pc::LockModule();
        const std::string appList = doc.get_XML_SCAN_APP_LIST();
        S2PC_TRACE_DEBUG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: get_XML_SCAN_APP_LIST : %s\n",
                         appList.c_str());
        usb.SendApplicationList(appList);
    } else if (d2 == 4) {
        plat::com::ComPtr<IWexConfig_CALDER> again;
        hr = CoCreateInstance(CLSID_WexConfig, nullptr, CLSCTX_ALL, again);
        if (FAILED(hr) || !again) {
            S2PC_TRACE_DEBUG("[TavS2PC2]:CTavTaskNotifyCallback::OnEventNotify: Failure to get Wex xml (CoCreateInstance "
                             "is fail %d)",
                             static_cast<int>(hr));
            return E_FAIL;
        }
        hr = again->HandleScan2pcUserRegistration(BSTR(port), INTERFACE_USB);
        S2PC_TRACE_DEBUG("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: User Registration Timed out, call "
                         "HandleScan2pcUserRegistration(%s) : %x",
                         plat::toUtf8(port).c_str(), static_cast<unsigned>(hr));
    }
    return S_OK;
}

// The scan events go to their handlers.
void InstallScanEvents()
{
    using K = CTavTaskNotifyCallback::EventKind;
    CTavTaskNotifyCallback::SetEventHandler(
        K::NetworkScan,
        [](ULONG, const BYTE* record, std::size_t size, const BYTE* data) { return OnNetworkScanEvent(record, size, data); });
    CTavTaskNotifyCallback::SetEventHandler(
        K::UsbScan, [](ULONG, const BYTE* record, std::size_t size, const BYTE* data) { return OnUsbScanEvent(record, size, data); });
}

// Takes the handling out and lets the run's processors go.
void UninstallScanEvents()
{
    CTavTaskNotifyCallback::SetEventHandler(CTavTaskNotifyCallback::EventKind::NetworkScan, nullptr);
    CTavTaskNotifyCallback::SetEventHandler(CTavTaskNotifyCallback::EventKind::UsbScan, nullptr);
    std::vector<plat::com::ComPtr<CS2PCScanProcessor>> processors;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        processors.swap(g_processors);
    }
}

} // namespace s2pcscan
