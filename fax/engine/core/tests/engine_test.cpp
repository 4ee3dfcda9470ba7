// The device engine: its identities and class object, device questions against snmpd agents on
// loopback addresses, the USB fax devices on the simulated device's USB side, and the search with
// its events among agents on a private bridge.
#include "CDeviceEngine.h"
#include "EventSink.h"
#include "fax_agents.h"
#include "usb_lab.h"

#include "plat/library.h"
#include "plat/resolve.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"
#include "qvrtest/snmpdlab.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <thread>

using scanframe::test::EventSink;

namespace {

constexpr DISPID kFound = 1;
constexpr DISPID kFinished = 2;

ComPtr<ITelvoManager> NewEngine()
{
    ComPtr<ITelvoManager> engine;
    EXPECT_EQ(CreateDeviceEngine(ITelvoManager::iid, engine.putVoid()), S_OK);
    return engine;
}

// A sink advised on the engine's connection point.
ComPtr<EventSink> Advise(ITelvoManager* engine)
{
    auto sink = plat::com::makeObject<EventSink>(DIID__ITelvoManagerEvents);
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(engine->QueryInterface(IConnectionPointContainer::iid, container.putVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(DIID__ITelvoManagerEvents, point.put()), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    return sink;
}

// A fax device's agent, its address as a BSTR.
struct Agent : faxtest::FaxAgent {
    using FaxAgent::FaxAgent;
    BSTR ip() const { return FaxAgent::ip(); }
};

std::wstring Property(ITelvoManager* engine, const BSTR& address, ULONG id, HRESULT* hr = nullptr)
{
    BSTR value(L"untouched");
    HRESULT r = engine->GetDeviceProperty(address, id, &value);
    if (hr)
        *hr = r;
    return value.isNull() ? L"(null)" : value.str();
}

} // namespace

// The identities answered, IDispatch refused while each interface's type information works, and
// the library's class object for DeviceEngine (no aggregation; FaxCore still none).
TEST(DeviceEngine, IdentitiesDispatchAndClassObject)
{
    ComPtr<ITelvoManager> engine = NewEngine();
    for (const IID& iid : {ILocFaxManager::iid, ITelvoManager::iid, ICommunity::iid,
                           IConnectionPointContainer::iid, IUnknown::iid}) {
        ComPtr<IUnknown> p;
        EXPECT_EQ(engine->QueryInterface(iid, p.putVoid()), S_OK);
    }
    ComPtr<IUnknown> none;
    EXPECT_EQ(engine->QueryInterface(IDispatch::iid, none.putVoid()), E_NOINTERFACE);
    EXPECT_EQ(engine->QueryInterface(IFaxCore::iid, none.putVoid()), E_NOINTERFACE);

    ComPtr<ILocFaxManager> local = engine.as<ILocFaxManager>();
    for (IDispatch* d : {static_cast<IDispatch*>(local.get()), static_cast<IDispatch*>(engine.get())}) {
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(d->GetTypeInfo(0, 0, info.put()), S_OK);
        EXPECT_EQ(d->GetTypeInfo(1, 0, info.put()), DISP_E_BADINDEX);
    }
    const wchar_t* names[] = {L"GetDeviceProperty"};
    DISPID id = 0;
    ASSERT_EQ(engine->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 0x60020003);
    const wchar_t* enumName[] = {L"EnumLocalFaxes"};
    ASSERT_EQ(local->GetIDsOfNames(IID_NULL, enumName, 1, 0, &id), S_OK) << "each interface its own table";
    EXPECT_EQ(id, 0x60020000);
    plat::com::Variant args[2] = {plat::com::Variant(LONG(1)), plat::com::Variant(L"10.0.0.1")};
    DISPPARAMS params{args, nullptr, 2, 0};
    plat::com::Variant result;
    EXPECT_EQ(engine->Invoke(0x60020003, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              E_INVALIDARG)
        << "an empty list";

    ComPtr<IConnectionPointContainer> container = engine.as<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(DIID__IFaxPackageEvents, point.put()), CONNECT_E_NOCONNECTION);

    plat::SharedLibrary faxcore;
    ASSERT_TRUE(faxcore.load(QVR_FAXCORE)) << faxcore.error();
    auto getClassObject = faxcore.function<DllGetClassObjectFunction>("DllGetClassObject");
    auto canUnload = faxcore.function<HRESULT (*)()>("DllCanUnloadNow");
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(CLSID_DeviceEngine, IClassFactory::iid, factory.putVoid()), S_OK);
    ComPtr<ITelvoManager> made;
    EXPECT_EQ(factory->CreateInstance(engine.get(), ITelvoManager::iid, made.putVoid()),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(nullptr, ITelvoManager::iid, made.putVoid()), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE) << "an object of the library lives";
    made = nullptr;
    factory = nullptr;
    EXPECT_EQ(canUnload(), S_OK);
    ComPtr<IClassFactory> refused;
    EXPECT_EQ(getClassObject(CLSID_FaxCore, IClassFactory::iid, refused.putVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
}

// A device asked by address joins the list under that text; later questions about it need no
// traffic, another form of the same address asks again and adds an entry. The properties, the
// refusals and the community.
TEST(DeviceEngine, QueriesAndStoredProperties)
{
    Agent agent("MFG:Acme;CMD:PCL;MDL:QVR F100;MODE:PCL,FAX3;");
    ComPtr<ITelvoManager> engine = NewEngine();
    BSTR model, deviceId;
    HRESULT hr;
    Property(engine.get(), agent.ip(), 2, &hr);
    EXPECT_EQ(hr, E_INVALIDARG) << "an empty list";
    EXPECT_EQ(engine->QueryDeviceInfo(agent.ip(), nullptr, &deviceId), E_INVALIDARG);
    EXPECT_EQ(engine->QueryDeviceInfo(BSTR(), &model, &deviceId), E_INVALIDARG);

    ASSERT_EQ(engine->QueryDeviceInfo(agent.ip(), &model, &deviceId), S_OK);
    EXPECT_EQ(model, L"QVR F100");
    EXPECT_EQ(deviceId, L"MFG:Acme;CMD:PCL;MDL:QVR F100;MODE:PCL,FAX3;");
    EXPECT_EQ(Property(engine.get(), agent.ip(), PROPID_FE_SERIAL_NUMBER), L"SER-9");
    EXPECT_EQ(Property(engine.get(), agent.ip(), PROPID_FE_LOCATION), L"room 4");
    EXPECT_EQ(Property(engine.get(), agent.ip(), PROPID_FE_NETWORK_NAME), L"qvr-7");
    for (ULONG outside : {0u, 6u}) {
        EXPECT_EQ(Property(engine.get(), agent.ip(), outside, &hr), L"(null)");
        EXPECT_EQ(hr, E_INVALIDARG) << outside;
    }
    EXPECT_EQ(Property(engine.get(), L"10.0.0.1", 2, &hr), L"(null)");
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(engine->GetDeviceProperty(agent.ip(), 2, nullptr), E_INVALIDARG);

    const int asked = agent.agent.requestCount();
    BSTR again;
    ASSERT_EQ(engine->QueryDeviceInfo(agent.ip(), &again, &deviceId), S_OK);
    EXPECT_EQ(again, L"QVR F100");
    EXPECT_EQ(agent.agent.requestCount(), asked) << "answered from the list";

    const std::string ip = agent.address.ip();
    plat::setResolveTestHook([&](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name != "printer.example")
            return EAI_NONAME;
        out.push_back(plat::ResolvedAddress::fromNumeric(ip));
        return 0;
    });
    ASSERT_EQ(engine->QueryDeviceInfo(BSTR(L"printer.example"), &model, &deviceId), S_OK);
    EXPECT_GT(agent.agent.requestCount(), asked) << "another form asks the device";
    EXPECT_EQ(Property(engine.get(), L"printer.example", PROPID_FE_MODEL_NAME), L"QVR F100");
    EXPECT_EQ(engine->QueryDeviceInfo(BSTR(L"nowhere.example"), &model, &deviceId),
              HRESULT_FROM_WIN32(11001));
    plat::setResolveTestHook({});

    qvrtest::LoopbackAddress silent;
    const BSTR quiet = plat::fromUtf8(silent.ip());
    EXPECT_EQ(engine->QueryDeviceInfo(quiet, &model, &deviceId), E_FAIL);
    Property(engine.get(), quiet, 2, &hr);
    EXPECT_EQ(hr, E_INVALIDARG) << "nothing listed";

    // The community asked with: the one set, "public" for an empty one.
    Agent inner("MFG:Acme;MDL:QVR F200;MODE:FAX;", "inner");
    ComPtr<ICommunity> community = engine.as<ICommunity>();
    EXPECT_EQ(community->SetCommunityName(BSTR()), E_INVALIDARG);
    EXPECT_EQ(engine->QueryDeviceInfo(inner.ip(), &model, &deviceId), E_FAIL) << "\"public\" is refused";
    ASSERT_EQ(community->SetCommunityName(L"inner"), S_OK);
    ASSERT_EQ(engine->QueryDeviceInfo(inner.ip(), &model, &deviceId), S_OK);
    EXPECT_EQ(model, L"QVR F200");
    Agent open("MFG:Acme;MDL:QVR F300;MODE:FAX2;");
    ASSERT_EQ(community->SetCommunityName(L""), S_OK);
    EXPECT_EQ(engine->QueryDeviceInfo(open.ip(), &model, &deviceId), S_OK);
}

// The attached fax devices (not the scanner nor the device without a device ID), each enumerator
// over a list of its own, the enumerator's contract and the device's description by exact path.
TEST(DeviceEngine, LocalFaxes)
{
    fwtest::UsbLab lab(
        {fwtest::usbDevice(0x0001, "MFG:Acme;MDL:F1;MODE:PCL,FAX;", "S1", "Acme F1", "Acme Inc"),
         fwtest::usbDevice(0x0002, "MFG:Acme;MDL:S1;MODE:SCN;"), fwtest::usbDevice(0x0003, nullptr),
         fwtest::usbDevice(0x0004, "MFG:Acme;MDL:F3;MODE:FAX3;")});
    ComPtr<ILocFaxManager> engine;
    ASSERT_EQ(CreateDeviceEngine(ILocFaxManager::iid, engine.putVoid()), S_OK);
    EXPECT_EQ(engine->EnumLocalFaxes(nullptr), E_INVALIDARG);
    ComPtr<IEnumString> first;
    ASSERT_EQ(engine->EnumLocalFaxes(first.put()), S_OK);

    // The backend now lists only the last device.
    const std::string only = plat::toUtf8(lab.path(3));
    setenv("QVR_USB_BACKEND", only.c_str(), 1);
    ComPtr<IEnumString> second;
    ASSERT_EQ(engine->EnumLocalFaxes(second.put()), S_OK);

    wchar_t* got[3] = {};
    ULONG n = 7;
    EXPECT_EQ(first->Next(2, got, nullptr), E_POINTER);
    EXPECT_EQ(first->Next(1, nullptr, &n), E_POINTER);
    ASSERT_EQ(first->Next(3, got, &n), S_FALSE);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(std::wstring(got[0]), lab.path(0));
    EXPECT_EQ(std::wstring(got[1]), lab.path(3));
    CoTaskMemFree(got[0]);
    CoTaskMemFree(got[1]);
    ASSERT_EQ(second->Next(2, got, &n), S_FALSE);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(std::wstring(got[0]), lab.path(3));
    CoTaskMemFree(got[0]);

    setenv(
        "QVR_USB_BACKEND",
        ("loopback:" + lab.device(0).usbSocket().string() + ";" + lab.device(1).usbSocket().string()).c_str(),
        1);
    BSTR maker, model, deviceId, port(L"x");
    unsigned short vid = 0, pid = 0;
    ASSERT_EQ(engine->GetLocalFaxInfo(lab.path(0), &maker, &model, &deviceId, &port, &vid, &pid), S_OK);
    EXPECT_EQ(maker, L"Acme Inc");
    EXPECT_EQ(model, L"Acme F1");
    EXPECT_EQ(deviceId, L"MFG:Acme;MDL:F1;MODE:PCL,FAX;");
    EXPECT_FALSE(port.isNull());
    EXPECT_EQ(port, L"");
    EXPECT_EQ(vid, 0x1A2B);
    EXPECT_EQ(pid, 0x0001);
    EXPECT_EQ(engine->GetLocalFaxInfo(lab.path(0), nullptr, nullptr, nullptr, nullptr, nullptr, &pid), S_OK);
    std::wstring upper = lab.path(0);
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    EXPECT_EQ(engine->GetLocalFaxInfo(upper, &maker, &model, &deviceId, &port, &vid, &pid),
              static_cast<HRESULT>(0x80070002));
    EXPECT_EQ(engine->GetLocalFaxInfo(lab.path(1), &maker, &model, &deviceId, &port, &vid, &pid),
              static_cast<HRESULT>(0x80070002))
        << "a scanner is no fax device";
    EXPECT_EQ(engine->GetLocalFaxInfo(BSTR(), &maker, &model, &deviceId, &port, &vid, &pid), E_INVALIDARG);
    EXPECT_EQ(engine->GetLocalFaxProperty(lab.path(0), 1, &model), E_NOTIMPL);
}

namespace {

// snmpd agents on a private bridge with IPv6: two fax devices, a printer without fax and a router
// without the Printer MIB; the engine searches from the hub.
class DeviceSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVRTEST_REQUIRE_NETLAB(lab_.net());
        ASSERT_TRUE(lab_.start(
            {Device(0, "PCL,FAX3"), Device(1, "FAX"), Device(2, "PCL,SCN"), "sysdescr a router\n"}, 0, true))
            << lab_.error();
        ASSERT_TRUE(lab_.agentsAnswer()) << lab_.error();
    }
    static std::string Device(int i, const std::string& mode)
    {
        const std::string id = "MFG:Acme;CMD:PCL;MDL:QVR F" + std::to_string(100 + i) + ";MODE:" + mode + ";";
        return "override 1.3.6.1.2.1.43.5.1.1.17.1 octet_str \"SER-" + std::to_string(i) +
               "\"\noverride 1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1 octet_str \"" + id + "\"\nsyslocation room " +
               std::to_string(i) + "\n";
    }
    // The keys OnDeviceFound gave, sorted.
    static std::vector<std::wstring> Found(const EventSink& sink)
    {
        std::vector<std::wstring> keys;
        for (const EventSink::Call& c : sink.calls(kFound))
            keys.push_back(c.args[2].bstrVal.str()); // rgvarg order: the address is last
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    bool InHub(const std::function<void()>& fn) { return lab_.inManager(fn); }

    qvrtest::SnmpdLab lab_;
};

} // namespace

// Two starts make one search and one OnSearchFinished(0); only fax devices are reported, over
// IPv4 and over their link-local IPv6 addresses, with the location but no serial number.
TEST_F(DeviceSearch, OneSearchReportsTheFaxDevices)
{
    ComPtr<ITelvoManager> engine;
    ComPtr<EventSink> sink;
    ASSERT_TRUE(InHub([&] {
        engine = NewEngine();
        sink = Advise(engine.get());
        ASSERT_EQ(engine->CancelSearch(), S_OK) << "nothing runs: changes nothing";
        ASSERT_EQ(engine->StartSearch(0), S_OK);
        ASSERT_EQ(engine->StartSearch(0), S_OK);
        ASSERT_TRUE(sink->waitFor(kFinished, 1, 20000));
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(sink->calls(kFinished).size(), 1u);
    EXPECT_EQ(sink->calls(kFinished)[0].args[0].lVal, 0);
    // IPv4 devices by their address, IPv6 ones by their link-local one (with the bridge's scope).
    std::vector<std::wstring> v4, v6;
    for (const std::wstring& k : Found(*sink))
        if (k.find(L':') == std::wstring::npos)
            v4.push_back(k);
        else
            v6.push_back(k.substr(0, k.find(L'%')));
    EXPECT_EQ(v4, (std::vector<std::wstring>{plat::fromUtf8(qvrtest::NetLab::memberIp(0)),
                                             plat::fromUtf8(qvrtest::NetLab::memberIp(1))}));
    EXPECT_EQ(v6, (std::vector<std::wstring>{plat::fromUtf8(qvrtest::NetLab::memberLinkLocal(0)),
                                             plat::fromUtf8(qvrtest::NetLab::memberLinkLocal(1))}));
    for (const EventSink::Call& c : sink->calls(kFound)) {
        const BSTR key = c.args[2].bstrVal;
        EXPECT_EQ(Property(engine.get(), key, PROPID_FE_MODEL_NAME), c.args[1].bstrVal.str());
        EXPECT_EQ(Property(engine.get(), key, PROPID_FE_DEVICE_ID), c.args[0].bstrVal.str());
        EXPECT_EQ(Property(engine.get(), key, PROPID_FE_SERIAL_NUMBER), L"") << "not asked by the search";
        EXPECT_EQ(Property(engine.get(), key, PROPID_FE_LOCATION).substr(0, 5), L"room ");
    }
    // Asked directly, a listed device keeps its search entry; an unlisted form reads the serial.
    BSTR model, deviceId;
    ASSERT_TRUE(InHub([&] {
        const BSTR global = plat::fromUtf8(qvrtest::NetLab::memberIp6(0));
        ASSERT_EQ(engine->QueryDeviceInfo(global, &model, &deviceId), S_OK);
        EXPECT_EQ(Property(engine.get(), global, PROPID_FE_SERIAL_NUMBER), L"SER-0");
    }));
    EXPECT_EQ(model, L"QVR F100");
}

// A cancel right after the start, before or after the worker's first step, still ends with one
// OnSearchFinished(0); an object let go while it searches raises nothing after its release.
TEST_F(DeviceSearch, CancelsAndRelease)
{
    ASSERT_TRUE(InHub([&] {
        for (int i = 0; i < 5; ++i) {
            ComPtr<ITelvoManager> engine = NewEngine();
            ComPtr<EventSink> sink = Advise(engine.get());
            ASSERT_EQ(engine->StartSearch(0), S_OK);
            ASSERT_EQ(engine->CancelSearch(), S_OK);
            // On a loaded machine devices may be reported before the cancel is taken; after it, only a
            // device already being announced as it came.
            const std::size_t beforeCancel = sink->calls(kFound).size();
            ASSERT_TRUE(sink->waitFor(kFinished, 1, 20000)) << i;
            engine = nullptr;
            EXPECT_EQ(sink->calls(kFinished).size(), 1u);
            EXPECT_LE(sink->calls(kFound).size() - beforeCancel, 1u) << "the search stops at the next device";
        }
        ComPtr<ITelvoManager> engine = NewEngine();
        ComPtr<EventSink> sink = Advise(engine.get());
        ASSERT_EQ(engine->StartSearch(0), S_OK);
        engine = nullptr;
        const std::size_t heard = sink->calls(kFound).size() + sink->calls(kFinished).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_EQ(sink->calls(kFound).size() + sink->calls(kFinished).size(), heard)
            << "nothing after release";
    }));
}

// A fax device whose device query waits at its agent until the test lets it answer: the cancel comes
// after the search began and before the device is reported, and that device is neither announced
// nor listed. The next search finds it.
TEST(DeviceSearchCancel, NoDeviceAnnouncedOnceTheCancelIsTaken)
{
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / "gate";
    fs::create_directories(dir);
    const fs::path asked = dir / "asked", go = dir / "go", script = dir / "deviceid";
    {
        const std::string base = ".1.3.6.1.4.1.2699.1.2.1.2.1.1.3";
        std::ofstream s(script);
        s << "#!/bin/sh\n"
          << "touch '" << asked.string() << "'\n"
          << "n=0\n"
          << "while [ ! -e '" << go.string() << "' ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n+1)); done\n"
          << "case \"$1 $2\" in\n"
          << "\"-g " << base << ".1\"|\"-n " << base << "\"|\"-n " << base << ".0\")\n"
          << "  printf '%s\\nstring\\n%s\\n' '" << base
          << ".1' 'MFG:Acme;CMD:PCL;MDL:QVR F100;MODE:FAX;' ;;\n"
          << "esac\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(go).put('\n');
    qvrtest::SnmpdLab lab;
    QVRTEST_REQUIRE_NETLAB(lab.net());
    ASSERT_TRUE(lab.start({"override 1.3.6.1.2.1.43.5.1.1.17.1 octet_str \"SER-0\"\n"
                           "pass .1.3.6.1.4.1.2699.1.2.1.2.1.1.3 \"" +
                           script.string() + "\"\n"}))
        << lab.error();
    ASSERT_TRUE(lab.agentsAnswer()) << lab.error();
    const BSTR key = plat::fromUtf8(qvrtest::NetLab::memberIp(0));
    ASSERT_TRUE(lab.inManager([&] {
        ComPtr<ITelvoManager> engine = NewEngine();
        ComPtr<EventSink> sink = Advise(engine.get());
        fs::remove(go);
        fs::remove(asked);
        ASSERT_EQ(engine->StartSearch(0), S_OK);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(asked) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(fs::exists(asked)) << "the search asks the device";
        ASSERT_EQ(engine->CancelSearch(), S_OK);
        std::ofstream(go).put('\n');
        ASSERT_TRUE(sink->waitFor(kFinished, 1, 20000));
        EXPECT_EQ(sink->calls(kFound).size(), 0u) << "no device once the cancel is taken";
        HRESULT hr = S_OK;
        Property(engine.get(), key, PROPID_FE_MODEL_NAME, &hr);
        EXPECT_EQ(hr, E_INVALIDARG) << "nor listed";
        ASSERT_EQ(engine->StartSearch(0), S_OK);
        ASSERT_TRUE(sink->waitFor(kFinished, 2, 20000));
        ASSERT_EQ(sink->calls(kFound).size(), 1u) << "uncancelled, the device is found";
        EXPECT_EQ(Property(engine.get(), key, PROPID_FE_MODEL_NAME, &hr), L"QVR F100");
    }));
}
