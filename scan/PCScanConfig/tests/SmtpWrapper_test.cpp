// Host resolution through the device list's resolver and its test hook, and the fax polling
// interval of a device named by its host name.
#include "QVRFaxConfig.h"
#include "ScanToPCMonitor.h"
#include "SmtpWrapper.h"
#include "Tav_Helper.h"

#include "plat/resolve.h"
#include "tavserver/TavServerStandIn.h"

#include <gtest/gtest.h>

#include <netdb.h>

TEST(SmtpWrapper, ResolveHostTable)
{
    plat::setResolveTestHook([](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name != "prn-9")
            return EAI_NONAME;
        out = {plat::ResolvedAddress::fromNumeric("10.0.0.9")};
        return 0;
    });
    struct Case {
        const char* host;
        bool found;
        const char* address;
    } cases[] = {{"prn-9", true, "10.0.0.9"}, {"prn-9\n", true, "10.0.0.9"}, {"10.0.0.5", true, "10.0.0.5"},
                 {"9prn", false, "before"},   {"", false, "before"},         {"other", false, "before"}};
    for (const Case& c : cases) {
        SmtpWrapper smtp;
        std::string address = "before";
        EXPECT_EQ(smtp.ResolveHost(c.host, address), c.found) << c.host;
        EXPECT_EQ(address, c.address) << c.host;
    }

    // The fax task is found by the address the name resolves to.
    TavServerStandIn::Installed server;
    std::vector<BYTE> monitor(1236, 0), action(44, 0);
    monitor[4] = 0x00;
    monitor[6] = 0x03;
    action[28] = 1;
    ULONG id = 0;
    ASSERT_EQ(server.server().CreateTask(0, 1236, monitor.data(), 44, action.data(), &id), S_OK);
    ASSERT_TRUE(ScanToPCMonitor::SaveFaxTavInfo({{L"10.0.0.9", std::to_wstring(id)}}));
    ComPtr<IFaxConfig_CALDER> fax;
    ASSERT_EQ(
        plat::com::createObject<PCScanConfig::QVRFaxConfig>(nullptr, IID_IFaxConfig_CALDER, fax.putVoid()),
        S_OK);
    EXPECT_EQ(fax->ChangePollingIntervalFax2PC(L"prn-9", INTERFACE_NW, 2500), S_OK);
    const std::vector<BYTE> edited = server.server().tasks().at(id).monitor;
    EXPECT_EQ(edited[52] | edited[53] << 8, 2500);
    Tav_Helper::ReleaseInstance();
    plat::setResolveTestHook({});
}
