// The fax user end to end: a document printed as a compound fax with the send dialog hidden goes
// through the fax queue of a private scheduler and faxportd to the fax server, the port monitor
// names the fax it became, and the fax user sends it to the simulated device itself.
#include "CFaxAgent.h"
#include "CFaxRelayModule.h"
#include "EventSink.h"
#include "TestPdf.h"
#include "fax_agents.h"

#include "devsim/device.h"
#include "plat/path.h"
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

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

namespace fs = std::filesystem;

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
    qvrtest::waitForPipe(L"\\\\.\\pipe\\CALDER PC Fax Port", faxportd.pid());
    qvrtest::CupsLab lab(qvrtest::CupsLab::Options::fax(FAX_PPD, FAX_FILTER, FAX_BACKEND));
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("fax", "cdrfax:/CALDER%20PC%20Fax%20Port")) << lab.log();

    auto agent = plat::com::makeObject<faxagent::CFaxAgent>();
    ASSERT_EQ(agent->FinalConstruct(), S_OK);
    // The port pointed at the device through the object's own port configuration.
    ASSERT_EQ(agent->SetConnection(L"fax", 1, plat::fromUtf8(address.ip())), S_OK);
    // A client that adds its recipient and starts sending as it hears of the fax is not refused.
    std::atomic<unsigned> flagsAtPrinted{~0u};
    faxagenttest::Events events(agent.get(), [&](const faxagenttest::Heard& h) {
        if (h.second && h.id == DISPID_FAX_PRINTED)
            flagsAtPrinted = agent->Flags();
    });

    const fs::path pdf = faxtest::writeTestPdf(qvrtest::currentHome().root() / "bars.pdf", 1, true);
    ASSERT_EQ(agent->AddFile(plat::toWide(pdf)), S_OK);
    ASSERT_EQ(agent->HideUI(1), S_OK);
    ASSERT_EQ(agent->StartPrinting(), S_OK);
    ASSERT_TRUE(events.waitFor(DISPID_FAX_PRINTED)) << lab.log();
    const std::optional<std::vector<LONG>> printed = faxagenttest::LastOf(events.heard(), DISPID_FAX_PRINTED);
    ASSERT_TRUE(printed) << lab.log();
    ASSERT_EQ((*printed)[0], S_OK) << lab.log();
    EXPECT_NE((*printed)[1], 0);
    EXPECT_EQ(flagsAtPrinted & faxagent::kBusy, 0u);
    EXPECT_NE(flagsAtPrinted & faxagent::kFaxHeld, 0u);

    ASSERT_EQ(agent->AddRecipient(L"0123 456"), S_OK);
    ASSERT_EQ(agent->StartSending(0), S_OK);
    ASSERT_TRUE(events.waitFor(DISPID_FAX_SENT));
    const std::optional<std::vector<LONG>> sent = faxagenttest::LastOf(events.heard(), DISPID_FAX_SENT);
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)[0], S_FE_FINISHED);
    devsim::FaxRecords records;
    for (int i = 0; i < 500 && (records = device.fax()->records()).jobEnds < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(records.headers.size(), 1u);
    ASSERT_EQ(records.pages.size(), 1u);
    EXPECT_TRUE(records.pages[0].decoded);
    relay.StopWorker();
}
