// The fax user end to end: a document printed as a compound fax with the send dialog hidden goes
// through the fax queue of a private scheduler and faxportd to the fax server, the port monitor
// names the fax it became, and the fax user sends it to the simulated device itself.
#include "CFaxAgent.h"
#include "CFaxRelayModule.h"
#include "TestPdf.h"
#include "fax_agents.h"

#include "devsim/device.h"
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <faxcommon/PipeClient.h>
#include <faxcore/TelvoLib.h>

#include <plat/com_registration.h>
#include <plat/folders.h>
#include <plat/pipe.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The end events of the second interface: OnFaxPrinted2's and OnFaxSent2's arguments.
class EndSink final : public plat::com::ComObject<IDispatch> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == DIID__IFaxAgent2Events) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(riid, object);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, plat::com::Variant*, EXCEPINFO*,
                   UINT*) override
    {
        std::vector<LONG> args;
        for (UINT i = params ? params->cArgs : 0; i > 0; --i)
            args.push_back(params->rgvarg[i - 1].lVal);
        std::lock_guard<std::mutex> l(lock_);
        if (id != DISPID_PROGRESS)
            ends_.emplace_back(id, std::move(args));
        changed_.notify_all();
        return S_OK;
    }
    // The arguments of the event, once it came (at most the wait's seconds).
    std::optional<std::vector<LONG>> waitFor(DISPID id, int seconds)
    {
        std::unique_lock<std::mutex> l(lock_);
        std::optional<std::vector<LONG>> found;
        changed_.wait_for(l, std::chrono::seconds(seconds), [&] {
            for (const auto& [d, args] : ends_)
                if (d == id)
                    found = args;
            return found.has_value();
        });
        return found;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::pair<DISPID, std::vector<LONG>>> ends_;
};

} // namespace

TEST(FaxAgentEndToEnd, PrintedWithoutTheDialogThenSentByTheClient)
{
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxPackage, QVR_FAXCORE, false), S_OK);
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_DeviceEngine, QVR_FAXCORE, false), S_OK);
    qvrtest::LoopbackAddress address;
    devsim::Description d;
    d.model = "QVR F100";
    d.snmp = faxtest::FaxAgentSnmp("MFG:Calder;CMD:PCL;MDL:QVR F100;MODE:PCL,FAX3;");
    d.fax.present = true;
    d.fax.fax3 = true;
    devsim::Options o = devsim::Options::at(address.ip());
    o.snmpResponder = true;
    devsim::Device device(d, o);
    device.start();

    faxrelay::CFaxRelayModule relay;
    ASSERT_EQ(relay.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
    ASSERT_EQ(relay.StartWorker(), S_OK);
    qvrtest::Child faxportd;
    ASSERT_TRUE(faxportd.start(FAXPORTD_PROGRAM, {}));
    for (int i = 0; i < 200 && !fs::exists(plat::namedPipeSocket(L"\\\\.\\pipe\\CALDER PC Fax Port")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    qvrtest::CupsLab::Options options;
    options.defaultPpd = FAX_PPD;
    options.faxFilter = FAX_FILTER;
    options.faxBackend = FAX_BACKEND;
    qvrtest::CupsLab lab(options);
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("fax", "cdrfax:/CALDER%20PC%20Fax%20Port")) << lab.log();

    auto agent = plat::com::makeObject<faxagent::CFaxAgent>();
    ASSERT_EQ(agent->FinalConstruct(), S_OK);
    // The port pointed at the device through the object's own port configuration.
    ASSERT_EQ(agent->SetConnection(L"fax", 1, plat::fromUtf8(address.ip())), S_OK);
    plat::com::ComPtr<EndSink> sink = plat::com::makeObject<EndSink>();
    plat::com::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(agent->FindConnectionPoint(DIID__IFaxAgent2Events, point.put()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(sink.get()), &cookie), S_OK);

    const fs::path pdf = faxtest::writeTestPdf(qvrtest::currentHome().root() / "bars.pdf", 1, true);
    ASSERT_EQ(agent->AddFile(pdf.wstring()), S_OK);
    ASSERT_EQ(agent->HideUI(1), S_OK);
    ASSERT_EQ(agent->StartPrinting(), S_OK);
    const std::optional<std::vector<LONG>> printed = sink->waitFor(DISPID_FAX_PRINTED, 120);
    ASSERT_TRUE(printed) << lab.log();
    ASSERT_EQ((*printed)[0], S_OK) << lab.log();
    EXPECT_NE((*printed)[1], 0);
    for (int i = 0; i < 100 && (agent->Flags() & faxagent::kBusy); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(agent->Flags() & faxagent::kFaxHeld, 0u);

    ASSERT_EQ(agent->AddRecipient(L"0123 456"), S_OK);
    ASSERT_EQ(agent->StartSending(0), S_OK);
    const std::optional<std::vector<LONG>> sent = sink->waitFor(DISPID_FAX_SENT, 120);
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)[0], S_FE_FINISHED);
    devsim::FaxRecords records;
    for (int i = 0; i < 500 && (records = device.fax()->records()).jobEnds < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(records.headers.size(), 1u);
    ASSERT_EQ(records.pages.size(), 1u);
    EXPECT_TRUE(records.pages[0].decoded);
    point->Unadvise(cookie);
    relay.StopWorker();
}
