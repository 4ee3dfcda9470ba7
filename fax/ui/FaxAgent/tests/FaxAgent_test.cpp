// The fax user object: the printer it chooses and selects among a private scheduler's queues, its
// recipient check, its port configuration and fax deletion as pipe peers receive them, and the
// registration of its library.
#include "CFaxAgent.h"

#include "qvrtest/cupslab.h"
#include "qvrtest/pipepeer.h"

#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PipeClient.h>

#include <plat/com_registration.h>
#include <plat/library.h>
#include <plat/pipe.h>
#include <plat/registry.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

using faxagent::CFaxAgent;

constexpr HRESULT kInvalidPrinterName = static_cast<HRESULT>(0x80070709u);

qvrtest::CupsLab::Options FaxLab()
{
    qvrtest::CupsLab::Options options;
    options.defaultPpd = FAX_PPD;
    options.faxFilter = FAX_FILTER;
    options.faxBackend = FAX_BACKEND;
    return options;
}

// A plain queue, not of the fax driver.
bool AddPlain(qvrtest::CupsLab& lab, const std::string& name)
{
    return lab.lpadmin({"-p", name, "-E", "-v", "socket://127.0.0.1:9"});
}

// A created object as the class factory makes it: its creation's result, the object on success.
HRESULT Create(ComPtr<CFaxAgent>& agent)
{
    agent = plat::com::makeObject<CFaxAgent>();
    HRESULT hr = agent->FinalConstruct();
    if (FAILED(hr))
        agent.reset();
    return hr;
}

std::vector<std::wstring> Names(IFaxAgent2* agent)
{
    std::vector<std::wstring> names;
    SAFEARRAY* array = nullptr;
    EXPECT_EQ(agent->GetFaxPrinterDrivers(&array), S_OK);
    if (array)
        for (const plat::com::Variant& v : array->items())
            names.push_back(v.bstrVal.str());
    delete array;
    return names;
}

// A reply message of the fax pipes with the payload and status.
std::string Reply(const std::string& request, const std::string& payload, HRESULT status)
{
    return faxpipe::BuildPipeMessageParts(payload, status, faxpipe::GetU16(request, 4)).front();
}

// The request block of a pipe message.
std::string Payload(const std::string& message)
{
    if (message.size() < faxpipe::kPipeHeaderSize)
        return {};
    return message.substr(faxpipe::kPipeHeaderSize, faxpipe::GetU16(message, 6));
}

std::filesystem::path PortPipe()
{
    return plat::namedPipeSocket(L"\\\\.\\pipe\\CALDER PC Fax Port");
}

std::filesystem::path ServerPipe()
{
    return plat::namedPipeSocket(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName));
}

} // namespace

// An outer object of its own IDispatch that hands every other interface on to its inner object.
class Outer final : public plat::com::ComObject<IDispatch> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (inner && riid != IUnknown::iid && riid != IDispatch::iid)
            return inner->QueryInterface(riid, object);
        return ComObject::QueryInterface(riid, object);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    ComPtr<IUnknown> inner;
};

TEST(FaxAgentCreation, ChoosesTheNamedPrinterOrTheFirstFaxQueue)
{
    qvrtest::CupsLab lab(FaxLab());
    ASSERT_TRUE(lab.started()) << lab.log();
    ComPtr<CFaxAgent> agent;
    // No fax queue at all.
    ASSERT_TRUE(AddPlain(lab, "plain"));
    EXPECT_EQ(Create(agent), E_FE_PRINTER_NOT_FOUND);
    // The library's class factory fails the same way.
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxAgent, FAXAGENT_LIBRARY, true), S_OK);
    ComPtr<IFaxAgent2> created;
    EXPECT_EQ(CoCreateInstance(CLSID_FaxAgent, nullptr, CLSCTX_ALL, created), E_FE_PRINTER_NOT_FOUND);

    // A lone fax queue of another name is chosen, with its port.
    ASSERT_TRUE(lab.add("faxa", "cdrfax:/CALDER%20PC%20Fax%20Port"));
    ASSERT_EQ(Create(agent), S_OK);
    EXPECT_EQ(agent->PrinterName(), L"faxa");
    EXPECT_EQ(agent->PortName(), L"CALDER PC Fax Port");
    EXPECT_EQ(agent->ServerName(), L"");
    EXPECT_EQ(Names(agent.get()), (std::vector<std::wstring>{L"faxa"}));
    // The name is compared in its letter case; a plain queue is no fax printer.
    EXPECT_EQ(agent->SelectPrinter(L"FAXA"), E_FAIL);
    EXPECT_EQ(agent->SelectPrinter(L"plain"), E_FAIL);
    EXPECT_EQ(agent->SelectPrinter(L"faxa"), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_FaxAgent, nullptr, CLSCTX_ALL, created), S_OK);
    ComPtr<IPortConfig> port;
    EXPECT_EQ(created.as(port), S_OK);
    {
        // Part of an outer object: only its own IUnknown is handed out, and its interfaces and its
        // event points answer with the outer object's identity.
        auto outer = plat::com::makeObject<Outer>();
        IUnknown* identity = static_cast<IUnknown*>(static_cast<IDispatch*>(outer.get()));
        void* refused = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_FaxAgent, identity, CLSCTX_ALL, IFaxAgent2::iid, &refused),
                  CLASS_E_NOAGGREGATION);
        EXPECT_EQ(refused, nullptr);
        ComPtr<IUnknown> inner;
        ASSERT_EQ(CoCreateInstance(CLSID_FaxAgent, identity, CLSCTX_ALL, IUnknown::iid, inner.putVoid()), S_OK);
        ASSERT_NE(inner.get(), identity);
        outer->inner = inner;
        ComPtr<IFaxAgent2> part;
        ASSERT_EQ(inner->QueryInterface(IFaxAgent2::iid, part.putVoid()), S_OK);
        EXPECT_EQ(part->SelectPrinter(L"faxa"), S_OK);
        ComPtr<IUnknown> seen;
        ASSERT_EQ(part->QueryInterface(IUnknown::iid, seen.putVoid()), S_OK);
        EXPECT_EQ(seen.get(), identity);
        ComPtr<IConnectionPointContainer> points;
        ASSERT_EQ(inner->QueryInterface(IConnectionPointContainer::iid, points.putVoid()), S_OK);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(points->FindConnectionPoint(DIID__IFaxAgent2Events, point.put()), S_OK);
        ComPtr<IConnectionPointContainer> owner;
        ASSERT_EQ(point->GetConnectionPointContainer(owner.put()), S_OK);
        ComPtr<IUnknown> ownerIdentity;
        ASSERT_EQ(owner->QueryInterface(IUnknown::iid, ownerIdentity.putVoid()), S_OK);
        EXPECT_EQ(ownerIdentity.get(), identity);
    }

    // A plain queue before the fax queues in the scheduler's order is passed over; the first fax
    // queue is chosen and the second can be selected. ("CALDER PC Fax", tried first, cannot be a
    // queue's name at this scheduler.)
    ASSERT_TRUE(AddPlain(lab, "aplain"));
    ASSERT_TRUE(lab.add("faxb", "cdrfax:/CALDER%20PC%20Fax%20Port"));
    ASSERT_EQ(Create(agent), S_OK);
    EXPECT_EQ(agent->PrinterName(), L"faxa");
    EXPECT_EQ(Names(agent.get()), (std::vector<std::wstring>{L"faxa", L"faxb"}));
    EXPECT_EQ(agent->SelectPrinter(L"faxb"), S_OK);
    EXPECT_EQ(agent->PrinterName(), L"faxb");
    EXPECT_EQ(agent->SelectPrinter(L"aplain"), E_FAIL);
    EXPECT_EQ(agent->PrinterName(), L"faxb");
    ASSERT_TRUE(lab.remove("faxb"));

    // The fax queues removed since: no names, a null array.
    ASSERT_TRUE(lab.remove("faxa"));
    SAFEARRAY* array = nullptr;
    EXPECT_EQ(agent->GetFaxPrinterDrivers(&array), S_OK);
    EXPECT_EQ(array, nullptr);
    IEnumString* notNull = reinterpret_cast<IEnumString*>(agent.get());
    EXPECT_EQ(agent->EnumFaxPrinterDrivers(&notNull), E_INVALIDARG);
    EXPECT_EQ(agent->EnumFaxPrinterDrivers(nullptr), E_INVALIDARG);
}

TEST(FaxAgentLists, RecipientNumbersAndTheFlags)
{
    ComPtr<CFaxAgent> agent = plat::com::makeObject<CFaxAgent>();
    const struct {
        std::wstring number;
        HRESULT result;
        std::wstring kept;
    } cases[] = {
        {L"12", E_INVALIDARG, {}},
        {L"123", S_OK, L"123"},
        {L"+49 (30) 123-45", S_OK, L"+49 (30) 123-45"},
        {L"123a", E_INVALIDARG, {}},
        {L"", E_INVALIDARG, {}},
        {L"( ) 1 2", E_INVALIDARG, {}},
        {std::wstring(45, L'7'), S_OK, std::wstring(45, L'7')},
        {std::wstring(46, L'7'), E_INVALIDARG, {}},
        {std::wstring(45, L'7') + std::wstring(10, L' '), S_OK, std::wstring(45, L'7') + L"    "},
        {L"*#1", S_OK, L"*#1"},
    };
    for (const auto& c : cases) {
        agent->ClearRecipientList();
        EXPECT_EQ(agent->AddRecipient(c.number), c.result) << plat::toUtf8(c.number);
        EXPECT_EQ(agent->Recipients(), c.kept.empty() ? std::vector<std::wstring>{} : std::vector{c.kept});
        EXPECT_EQ((agent->Flags() & faxagent::kRecipientsAdded) != 0, c.result == S_OK);
    }
    EXPECT_EQ(agent->AddRecipient(BSTR()), E_INVALIDARG);

    // Files, credentials and the held fax.
    EXPECT_EQ(agent->AddFile(BSTR()), E_INVALIDARG);
    EXPECT_EQ(agent->StartPrinting(), E_FAIL); // nothing added
    agent->SetHeldFax(7);
    EXPECT_EQ(agent->AddFile(L"/no/such/file.pdf"), S_OK);
    EXPECT_EQ(agent->Flags() & (faxagent::kFilesAdded | faxagent::kFaxHeld), faxagent::kFilesAdded);
    EXPECT_EQ(agent->StartSending(1), E_FAIL); // no fax held
    EXPECT_EQ(agent->ClearFileList(), S_OK);
    EXPECT_EQ(agent->Flags() & faxagent::kFilesAdded, 0u);
    EXPECT_EQ(agent->SetCredentials(L"", L"", 0), S_OK);
    EXPECT_EQ(agent->SetCredentials(BSTR(), L"", 0), E_INVALIDARG);
    EXPECT_EQ(agent->SetCredentials(std::wstring(260, L'u'), L"", 0), E_INVALIDARG);
    EXPECT_EQ(agent->CancelPrinting(), E_FAIL);
    EXPECT_EQ(agent->CancelSending(), E_FAIL);
    EXPECT_EQ(agent->HideUI(1), S_OK);
}

TEST(FaxAgentPortConfig, RequestsOnThePortPipe)
{
    qvrtest::CupsLab lab(FaxLab());
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("faxa", "cdrfax:/CALDER%20PC%20Fax%20Port"));
    ComPtr<CFaxAgent> agent;
    ASSERT_EQ(Create(agent), S_OK);
    ComPtr<IPortConfig> port;
    ASSERT_EQ(agent.as(port), S_OK);

    // SetConnection: what reaches the port for each kind of address.
    const struct {
        LONG network;
        BSTR address;
        std::optional<std::wstring> sent; // nullopt: nothing sent, E_INVALIDARG
    } cases[] = {
        {0, L"10.1.1.1", L""},  {1, L"fax.example", L"fax.example"},
        {1, L"", std::nullopt}, {1, BSTR(), std::nullopt},
        {0, BSTR(), L""},       {1, std::wstring(5000, L'a'), std::wstring(4095, L'a')},
    };
    for (const auto& c : cases) {
        qvrtest::PipePeer peer(PortPipe(), [](const std::string& r) {
            return std::optional<std::string>(Reply(r, std::string(faxpipe::kRequestSize, '\0'), S_OK));
        });
        ASSERT_TRUE(peer.listening());
        const HRESULT hr = port->SetConnection(L"faxa", c.network, c.address);
        const std::string request = Payload(peer.request());
        if (!c.sent) {
            EXPECT_EQ(hr, E_INVALIDARG);
            EXPECT_TRUE(request.empty());
            continue;
        }
        EXPECT_EQ(hr, S_OK);
        ASSERT_EQ(request.size(), faxpipe::kRequestSize);
        EXPECT_EQ(faxpipe::GetU32(request, 0), faxpipe::FAXWATCH_CMD_SET_PORT_INFO);
        EXPECT_EQ(faxpipe::GetText16(request, 12, 4096), *c.sent);
    }

    // GetConnection: the port's answer, one out pointer refused, an unknown printer.
    {
        qvrtest::PipePeer peer(PortPipe(), [](const std::string& r) {
            std::string reply(faxpipe::kRequestSize, '\0');
            faxpipe::PutU32(reply, 8, 1);
            faxpipe::PutText16(reply, 12, 8192, L"fax.example");
            return std::optional<std::string>(Reply(r, reply, S_OK));
        });
        LONG network = 5;
        BSTR address;
        EXPECT_EQ(port->GetConnection(L"faxa", &network, &address), S_OK);
        EXPECT_EQ(network, 1);
        EXPECT_EQ(address, L"fax.example");
        EXPECT_EQ(faxpipe::GetU32(Payload(peer.request()), 0), faxpipe::FAXWATCH_CMD_GET_PORT_INFO);
    }
    {
        qvrtest::PipePeer peer(PortPipe(), [](const std::string& r) {
            return std::optional<std::string>(Reply(r, std::string(faxpipe::kRequestSize, '\0'), S_OK));
        });
        LONG network = 5;
        BSTR address = L"x";
        EXPECT_EQ(port->GetConnection(L"faxa", &network, &address), S_OK);
        EXPECT_EQ(network, 0);
        EXPECT_TRUE(address.isNull());
    }
    LONG network = 5;
    BSTR address = L"x";
    EXPECT_EQ(port->GetConnection(L"faxa", &network, nullptr), E_INVALIDARG);
    EXPECT_EQ(network, 0);
    EXPECT_EQ(port->GetConnection(L"faxa", nullptr, &address), E_INVALIDARG);
    EXPECT_TRUE(address.isNull());
    network = 5;
    address = L"x";
    EXPECT_EQ(port->GetConnection(L"gone", &network, &address), kInvalidPrinterName);
    EXPECT_EQ(network, 0);
    EXPECT_TRUE(address.isNull());
    EXPECT_EQ(port->SetConnection(L"gone", 0, L""), kInvalidPrinterName);

    // CheckConnection goes to the fax server; DestroySelectedFax too, and clears the held fax.
    {
        qvrtest::PipePeer peer(ServerPipe(), [](const std::string& r) {
            return std::optional<std::string>(Reply(r, std::string(faxpipe::kRequestSize, '\0'), S_OK));
        });
        EXPECT_EQ(port->CheckConnection(L"faxa", 1, L"10.1.1.1"), S_OK);
        const std::string request = Payload(peer.request());
        EXPECT_EQ(faxpipe::GetU32(request, 0), faxpipe::FAXWATCH_CMD_CHECK_CONNECTION);
        EXPECT_EQ(faxpipe::GetU32(request, 4), 1u);
        EXPECT_EQ(faxpipe::GetText16(request, 12, 4096), L"10.1.1.1");
    }
    EXPECT_EQ(port->CheckConnection(L"faxa", 0, BSTR()), E_INVALIDARG);
    EXPECT_EQ(port->CheckConnection(L"faxa", 1, L""), E_INVALIDARG);
    {
        qvrtest::PipePeer peer(ServerPipe(), [](const std::string& r) {
            return std::optional<std::string>(Reply(r, std::string(faxpipe::kRequestSize, '\0'), S_FALSE));
        });
        agent->SetHeldFax(42);
        EXPECT_EQ(agent->DestroySelectedFax(), S_FALSE);
        const std::string request = Payload(peer.request());
        EXPECT_EQ(faxpipe::GetU32(request, 0), faxpipe::FAXWATCH_CMD_DELETE_FAX);
        EXPECT_EQ(faxpipe::GetU32(request, 4), 42u);
        EXPECT_EQ(agent->Flags() & faxagent::kFaxHeld, 0u);
    }
    {
        qvrtest::PipePeer peer(ServerPipe(), [](const std::string& r) {
            return std::optional<std::string>(Reply(r, std::string(faxpipe::kRequestSize, '\0'), E_FAIL));
        });
        agent->SetHeldFax(43);
        EXPECT_EQ(agent->DestroySelectedFax(), E_FAIL);
        EXPECT_NE(agent->Flags() & faxagent::kFaxHeld, 0u);
    }

    BSTR driver, portName;
    EXPECT_EQ(port->GetDriverDefaults(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(port->GetDriverDefaults(nullptr, &portName), S_OK);
    EXPECT_EQ(portName, L"CALDER PC Fax Port");
    EXPECT_EQ(port->GetDriverDefaults(&driver, nullptr), S_OK);
    EXPECT_EQ(driver, L"CALDER PC Fax");
}

TEST(FaxAgentDispatch, MembersByPositionAndTheEventPoints)
{
    ComPtr<CFaxAgent> agent = plat::com::makeObject<CFaxAgent>();
    ComPtr<IFaxAgent2> second;
    ASSERT_EQ(agent.as(second), S_OK);
    const wchar_t* name = L"AddRecipient";
    DISPID id = 0;
    ASSERT_EQ(second->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 0x60020008);
    EXPECT_EQ(plat::com::invokeByName(second.get(), L"AddRecipient", {plat::com::Variant(L"555")}), S_OK);
    EXPECT_EQ(agent->Recipients(), std::vector<std::wstring>{L"555"});
    ComPtr<IFaxAgent> first;
    ASSERT_EQ(agent.as(first), S_OK);
    name = L"Print";
    ASSERT_EQ(first->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 0x60020004);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(agent->FindConnectionPoint(DIID__IFaxAgentEvents, point.put()), S_OK);
    EXPECT_EQ(agent->FindConnectionPoint(DIID__IFaxAgent2Events, point.put()), S_OK);
}

TEST(FaxAgentRegistration, TwiceAndRemovedKeepingTheParents)
{
    plat::SharedLibrary library;
    ASSERT_TRUE(library.load(FAXAGENT_LIBRARY)) << library.error();
    auto reg = library.function<HRESULT (*)(BOOL, const wchar_t*)>("DllInstall");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg(TRUE, L"user"), S_OK);
    EXPECT_EQ(reg(TRUE, L"user"), S_OK);
    plat::RegKey cls;
    const std::wstring classes = plat::com::classesRootPath(true);
    ASSERT_EQ(cls.open(HKEY_CURRENT_USER, classes + L"\\CLSID\\{9BE107FD-619A-44E2-8FD2-03B5FCCEA7FE}"),
              ERROR_SUCCESS);
    EXPECT_EQ(cls.getString(L"AppID"),
              std::optional<std::wstring>(L"{422A33DE-ABA1-458D-9AD8-972E1DE68077}"));
    plat::RegKey app;
    ASSERT_EQ(app.open(HKEY_CURRENT_USER, classes + L"\\AppID\\{422A33DE-ABA1-458D-9AD8-972E1DE68077}"),
              ERROR_SUCCESS);
    EXPECT_EQ(app.getString(L"DllSurrogate"), std::optional<std::wstring>(L""));
    plat::RegKey prog;
    EXPECT_EQ(prog.open(HKEY_CURRENT_USER, classes + L"\\CdrFax.FaxAgent.1\\CLSID"), ERROR_SUCCESS);
    plat::RegKey byFile;
    EXPECT_EQ(byFile.open(HKEY_CURRENT_USER, classes + L"\\AppID\\FaxAgent.so"), ERROR_SUCCESS);

    EXPECT_EQ(reg(FALSE, L"user"), S_OK);
    plat::RegKey gone;
    EXPECT_NE(gone.open(HKEY_CURRENT_USER, classes + L"\\CLSID\\{9BE107FD-619A-44E2-8FD2-03B5FCCEA7FE}"),
              ERROR_SUCCESS);
    EXPECT_NE(gone.open(HKEY_CURRENT_USER, classes + L"\\AppID\\{422A33DE-ABA1-458D-9AD8-972E1DE68077}"),
              ERROR_SUCCESS);
    EXPECT_NE(gone.open(HKEY_CURRENT_USER, classes + L"\\CdrFax.FaxAgent"), ERROR_SUCCESS);
    plat::RegKey parent;
    EXPECT_EQ(parent.open(HKEY_CURRENT_USER, classes + L"\\CLSID"), ERROR_SUCCESS);
    EXPECT_EQ(parent.open(HKEY_CURRENT_USER, classes + L"\\AppID"), ERROR_SUCCESS);
}
