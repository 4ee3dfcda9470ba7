// Handing a scan job to a processor, and the network events' early refusals.
#include "FakeEngine.h"
#include "ProcessorFixtures.h"
#include "PumpUntil.h"
#include "ScanEvents.h"
#include "TavTaskNotifyCallback.h"

#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ScanEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        fakeengine::script().reset();
        g_bScanEngineEntered = 0;
        CS2PCScanProcessor::SetQuitForTest([](int) {});
        // The network record's address field, at offset 56.
        std::memcpy(record + 56, "127.0.0.1", 9);
    }
    void TearDown() override
    {
        s2pcscan::UninstallScanEvents();
        CS2PCScanProcessor::SetQuitForTest(nullptr);
        g_bScanEngineEntered = 0;
    }
    plat::com::ClassRegistrar<fakeengine::Engine> registrar{CLSID_CZeloImageProcessor_CALDER};
    BYTE record[1024] = {};
};

} // namespace

TEST_F(ScanEvents, AJobTakesTheRunsSlotAndARefusedProfileGivesItBack)
{
    tagS2PC_ConnectionInfo info{};
    std::string bad = "<pcscansettings><profiles><profile name=\"DEFAULT\"/></profiles></pcscansettings>";
    EXPECT_EQ(s2pcscan::HandScanJob(bad, 0, info, false), E_FAIL);
    EXPECT_EQ(g_bScanEngineEntered, 0) << "a refused profile leaves the run free to end or take a job";

    std::string good = s2pctest::ProfileText(
        {.saveTo = (qvrtest::currentHome().root() / "Scans").string(), .scanMethod = "Light Pixop"});
    EXPECT_EQ(s2pcscan::HandScanJob(good, 0, info, false), S_OK);
    EXPECT_EQ(g_bScanEngineEntered, 1);

    // A second scan start of the run is refused before anything is asked (the settings are not XML
    // here either, which ends the event first).
    const BYTE start[8] = {0x02};
    EXPECT_EQ(s2pcscan::OnNetworkScanEvent(record, sizeof record, start), E_FAIL);
}

TEST_F(ScanEvents, SettingsThatAreNoXmlEndTheEvent)
{
    const BYTE none[8] = {0x00};
    EXPECT_EQ(s2pcscan::OnNetworkScanEvent(record, sizeof record, none), E_FAIL);
    EXPECT_EQ(g_bScanEngineEntered, 0);
}
