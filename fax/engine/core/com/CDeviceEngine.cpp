// The device engine: the network search and its worker, device questions by address, the list of
// found devices and the USB fax devices.
#include "CDeviceEngine.h"

#include "EngineGlobal.h"
#include "FaxDeviceAddress.h"

#include "device/SNetDeviceInfo.h"
#include "discovery/SNetDiscovery.h"
#include "usb/SUSBDeviceFinder.h"

#include "plat/text.h"

#include <new>

namespace {

using VeltorFramework::Common::Net::SNetDeviceInfo;
using VeltorFramework::Common::USB::SUSBDeviceInfo;
using VeltorFramework::DiscoverySDK::ISNetSearchFunctor;
using VeltorFramework::DiscoverySDK::SNetDiscovery;

// FilterFax | FilterFax2 | FilterFax3, and the capability mask of the same modes.
constexpr unsigned long kFaxFilter = 28;
// InfoDeviceId | InfoLocation: what the search asks each device.
constexpr unsigned long kSearchInfo = 0x21;
// InfoDeviceId | InfoDescription | InfoSerialNumber | InfoHostName | InfoLocation: one device's.
constexpr unsigned long kQueryInfo = 0x3B;
constexpr DISPID kOnDeviceFound = 1;
constexpr DISPID kOnSearchFinished = 2;

// A framework string as a standard one.
std::wstring Text(const VeltorFramework::SWString& s)
{
    return std::wstring(s.view());
}

// The attached USB fax devices.
std::vector<SUSBDeviceInfo> LocalFaxes()
{
    std::vector<SUSBDeviceInfo> devices;
    VeltorFramework::USBSDK::SUSBDeviceFinder(kFaxFilter).collectDevices(devices);
    return devices;
}

// The text to ask for an address: its IPv4 host lookup, else its IPv6 lookup over the link-local
// rewrite; the IPv6 lookup's failure when both fail.
HRESULT QueryText(const std::wstring& address, std::wstring& text)
{
    const std::string narrow = plat::toUtf8(address);
    IPv4AddressBytes v4;
    if (SUCCEEDED(ResolveHostIPv4(narrow, v4))) {
        text = plat::fromUtf8(FormatIPv4Address(v4));
        return S_OK;
    }
    IPv6AddressRecord v6;
    if (HRESULT hr = ParseIPv6Address(narrow, v6); FAILED(hr))
        return hr;
    ToLinkLocalAddress(v6);
    text = plat::fromUtf8(FormatIPv6Address(v6));
    return S_OK;
}

} // namespace

// The key and the five properties of the device information.
DeviceSearchEntry DeviceSearchEntry::From(const std::wstring& key, const SNetDeviceInfo& info)
{
    DeviceSearchEntry e;
    e.texts[0] = key;
    e.texts[PROPID_FE_DEVICE_ID] = Text(info.getDeviceId());
    e.texts[PROPID_FE_MODEL_NAME] = Text(info.getModelName());
    e.texts[PROPID_FE_SERIAL_NUMBER] = Text(info.getSerialNumber());
    e.texts[PROPID_FE_LOCATION] = Text(info.getLocation());
    e.texts[PROPID_FE_NETWORK_NAME] = Text(info.getHostName());
    return e;
}

// Each device the search reports: listed, announced, and the search stops once cancelled. A device
// that answers after the cancel was taken is neither listed nor announced.
class CDeviceEngine::Functor_SupportCP final : public ISNetSearchFunctor {
public:
    Functor_SupportCP(CDeviceEngine& engine, CWorkerTask& worker) : m_engine(engine), m_worker(worker) {}

    bool operator()(SNetDeviceInfo& info) override
    {
        if (m_worker.IsCancelled())
            return true;
        const std::wstring key =
            Text(info.getLinkLocalAddress().empty() ? info.getIpAddress() : info.getLinkLocalAddress());
        DeviceSearchEntry entry = DeviceSearchEntry::From(key, info);
        const std::wstring model = entry.texts[PROPID_FE_MODEL_NAME];
        const std::wstring deviceId = entry.texts[PROPID_FE_DEVICE_ID];
        m_engine.AddEntry(std::move(entry));
        m_engine.m_events.fire(kOnDeviceFound, {BSTR(key), BSTR(model), BSTR(deviceId)});
        return m_worker.IsCancelled();
    }

private:
    CDeviceEngine& m_engine;
    CWorkerTask& m_worker;
};

// No device listed, no community, the worker idle; the object holds the module.
CDeviceEngine::CDeviceEngine()
    : m_events(static_cast<IUnknown*>(static_cast<LocFaxManagerDispatch*>(this)), DIID__ITelvoManagerEvents),
      m_worker(&CDeviceEngine::SearchTask, this)
{
    m_worker.SetStateCallback(&CDeviceEngine::WorkerStateChanged);
    ModuleAddRef();
}

// No sink hears anything once the object goes: they are let go before the search is waited for.
CDeviceEngine::~CDeviceEngine()
{
    m_events.clear();
    m_worker.Cancel();
    m_worker.Join();
    ModuleRelease();
}

// The device paths of the attached fax devices, in an enumerator of their own.
HRESULT CDeviceEngine::EnumLocalFaxes(IEnumString** pEnum)
{
    if (!pEnum)
        return E_INVALIDARG;
    *pEnum = nullptr;
    std::vector<std::wstring> paths;
    for (const SUSBDeviceInfo& d : LocalFaxes())
        paths.push_back(Text(d.getDevicePath()));
    return plat::com::createStringEnumerator(std::move(paths), pEnum);
}

// The attached fax device of exactly that path.
HRESULT CDeviceEngine::GetLocalFaxInfo(const BSTR& bstrPortFileName, BSTR* pbstrManufacturer,
                                       BSTR* pbstrModelName, BSTR* pbstrDeviceID, BSTR* pbstrPortName,
                                       unsigned short* pwVID, unsigned short* pwPID)
{
    if (bstrPortFileName.isNull())
        return E_INVALIDARG;
    for (const SUSBDeviceInfo& d : LocalFaxes()) {
        if (d.getDevicePath().view() != bstrPortFileName.str())
            continue;
        if (pbstrDeviceID)
            *pbstrDeviceID = Text(d.getDeviceId());
        if (pbstrManufacturer)
            *pbstrManufacturer = Text(d.getVendorName());
        if (pbstrModelName)
            *pbstrModelName = Text(d.getModelName());
        if (pbstrPortName)
            *pbstrPortName = BSTR(L"");
        if (pwPID)
            *pwPID = d.getProductId();
        if (pwVID)
            *pwVID = d.getVendorId();
        return S_OK;
    }
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

// Not implemented.
HRESULT CDeviceEngine::GetLocalFaxProperty(const BSTR&, ULONG, BSTR*)
{
    return E_NOTIMPL;
}

// From the list, else by asking the device, which joins the list under the address as given.
HRESULT CDeviceEngine::QueryDeviceInfo(const BSTR& bstrAddress, BSTR* pbstrModel, BSTR* pbstrDeviceID)
{
    if (bstrAddress.isNull() || !pbstrModel || !pbstrDeviceID)
        return E_INVALIDARG;
    std::optional<DeviceSearchEntry> entry;
    {
        std::lock_guard<std::mutex> g(m_cs);
        for (const DeviceSearchEntry& e : m_devices)
            if (e.Key() == bstrAddress.str()) {
                entry = e;
                break;
            }
    }
    if (!entry) {
        std::wstring text;
        if (HRESULT hr = QueryText(bstrAddress.str(), text); FAILED(hr))
            return hr;
        SNetDiscovery discovery(kFaxFilter, SNetDiscovery::ProtocolAll);
        discovery.setCommunity(VeltorFramework::SWString(Community().c_str()));
        SNetDeviceInfo info;
        if (!discovery.findDeviceByIP(text.c_str(), info, kQueryInfo))
            return E_FAIL;
        entry = DeviceSearchEntry::From(bstrAddress.str(), info);
        AddEntry(*entry);
    }
    *pbstrModel = entry->texts[PROPID_FE_MODEL_NAME];
    *pbstrDeviceID = entry->texts[PROPID_FE_DEVICE_ID];
    return S_OK;
}

// Empties the list and starts the worker unless its search still runs.
HRESULT CDeviceEngine::StartSearch(ULONG)
{
    {
        std::lock_guard<std::mutex> g(m_cs);
        m_devices.clear();
    }
    m_worker.Start();
    return S_OK;
}

// Asks a running search to stop at its next device, which is not announced; nothing else changes.
HRESULT CDeviceEngine::CancelSearch()
{
    m_worker.Cancel();
    return S_OK;
}

// One stored text of a listed device.
HRESULT CDeviceEngine::GetDeviceProperty(const BSTR& bstrAddress, ULONG dwPropertyID, BSTR* pbstrValue)
{
    if (bstrAddress.isNull() || !pbstrValue)
        return E_INVALIDARG;
    *pbstrValue = nullptr;
    if (dwPropertyID < PROPID_FE_DEVICE_ID || dwPropertyID > PROPID_FE_NETWORK_NAME)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> g(m_cs);
    for (const DeviceSearchEntry& e : m_devices)
        if (e.Key() == bstrAddress.str()) {
            *pbstrValue = e.texts[dwPropertyID];
            return S_OK;
        }
    return E_INVALIDARG;
}

// Keeps a copy of the community; null is refused.
HRESULT CDeviceEngine::SetCommunityName(const BSTR& bstrCommunity)
{
    if (bstrCommunity.isNull())
        return E_INVALIDARG;
    std::lock_guard<std::mutex> g(m_cs);
    m_community = bstrCommunity.str();
    return S_OK;
}

// The one connection point.
HRESULT CDeviceEngine::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return plat::com::ConnectionPoint::enumerate({&m_events}, points);
}

// The point of _ITelvoManagerEvents; CONNECT_E_NOCONNECTION for any other.
HRESULT CDeviceEngine::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    return plat::com::ConnectionPoint::find({&m_events}, riid, point);
}

// EnumLocalFaxes gives its enumerator; GetLocalFaxInfo's six results do not fit one.
HRESULT CDeviceEngine::InvokeLocalMember(const plat::com::MemberInfo& member,
                                         const plat::com::DispatchArgs& args, plat::com::Variant* result)
{
    switch (member.id) {
    case 0x60020000: {
        ComPtr<IEnumString> e;
        HRESULT hr = EnumLocalFaxes(e.put());
        if (SUCCEEDED(hr) && result)
            *result = plat::com::Variant(ComPtr<IUnknown>(e.get()));
        return hr;
    }
    case 0x60020002:
        return GetLocalFaxProperty(args.text(0), static_cast<ULONG>(args.number(1)), nullptr);
    default:
        return E_NOTIMPL;
    }
}

// StartSearch, CancelSearch and GetDeviceProperty's value; QueryDeviceInfo's two results do not fit one.
HRESULT CDeviceEngine::InvokeNetworkMember(const plat::com::MemberInfo& member,
                                           const plat::com::DispatchArgs& args, plat::com::Variant* result)
{
    switch (member.id) {
    case 0x60020001:
        return StartSearch(static_cast<ULONG>(args.number(0)));
    case 0x60020002:
        return CancelSearch();
    case 0x60020003: {
        BSTR value;
        HRESULT hr = GetDeviceProperty(args.text(0), static_cast<ULONG>(args.number(1)), &value);
        if (SUCCEEDED(hr) && result)
            *result = plat::com::Variant(std::move(value));
        return hr;
    }
    default:
        return E_NOTIMPL;
    }
}

// The community set, "public" for none or an empty one.
std::wstring CDeviceEngine::Community() const
{
    std::lock_guard<std::mutex> g(m_cs);
    return m_community && !m_community->empty() ? *m_community : std::wstring(L"public");
}

// Appends an entry at the end of the list.
void CDeviceEngine::AddEntry(DeviceSearchEntry entry)
{
    std::lock_guard<std::mutex> g(m_cs);
    m_devices.push_back(std::move(entry));
}

// Every fax device that answers the search, IPv4 and IPv6 alike.
HRESULT CDeviceEngine::SearchTask(CWorkerTask& worker)
{
    auto& self = *static_cast<CDeviceEngine*>(worker.GetOwner());
    SNetDiscovery discovery(kFaxFilter, SNetDiscovery::ProtocolAll);
    discovery.setCommunity(VeltorFramework::SWString(self.Community().c_str()));
    discovery.setProtocol(SNetDiscovery::ProtocolAll);
    Functor_SupportCP functor(self, worker);
    discovery.findDevices(functor, kSearchInfo);
    return S_OK;
}

// A run that ended, whether it searched or a cancel came before it could.
void CDeviceEngine::WorkerStateChanged(void* owner, int kind, DWORD code, HRESULT)
{
    if (kind != CWorkerTask::KindStateChange || (code >> 16) != CWorkerTask::StateIdle)
        return;
    static_cast<CDeviceEngine*>(owner)->m_events.fire(kOnSearchFinished, {LONG(0)});
}

// A new object asked for the interface.
HRESULT CreateDeviceEngine(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    CDeviceEngine* engine = new (std::nothrow) CDeviceEngine();
    if (!engine)
        return E_OUTOFMEMORY;
    engine->AddRef();
    const HRESULT hr = engine->QueryInterface(riid, object);
    engine->Release();
    return hr;
}
