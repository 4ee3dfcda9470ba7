#include "common/DeviceData.h"

#include <gtest/gtest.h>

TEST(DeviceData, FreshRecordHasCapabilityDefaultsAndZeroElsewhere)
{
    DeviceData d;
    const DeviceCapsData& c = d.devicecaps;
    EXPECT_EQ(c.bisprint, 1u);
    EXPECT_EQ(c.bisshowdevicesettings, 1u);
    EXPECT_EQ(c.timeoutms, 1000u);
    EXPECT_EQ(c.scan2pcversion, L"2.0");
    EXPECT_EQ(c.fax2pcversion, L"2.0");
    for (std::uint32_t flag : {c.bisscanner,
                               c.bisfax,
                               c.bisrador,
                               c.bispdfprint,
                               c.bispylo,
                               c.dadf,
                               c.scrprt,
                               c.scan2pc,
                               c.fax2pc,
                               c.drv_alert,
                               c.bishuel,
                               c.jobaccounting,
                               c.autoconfig,
                               c.bispwrnap,
                               c.bisshowlinktoprog,
                               c.solutionsetting,
                               c.solutionsettinglink,
                               c.rebootafterupdate,
                               c.apo,
                               c.rebootmaxtimeout})
        EXPECT_EQ(flag, 0u);

    for (const std::wstring* s :
         {&d.serialnumber, &d.ipaddress, &d.portname, &d.printername, &d.modelname, &d.manufacturer,
          &d.deviceid, &d.extdevid, &d.hostname, &d.ipv6absoluteaddr, &d.fullmodelname, &d.macaddress})
        EXPECT_TRUE(s->empty());
    EXPECT_TRUE(d.devicetext.empty());
    for (std::int64_t v : {std::int64_t(d.isusb),          std::int64_t(d.spare),
                           std::int64_t(d.entryword),      std::int64_t(d.isinfoavailable),
                           std::int64_t(d.isipv6),         std::int64_t(d.uniqueid),
                           std::int64_t(d.productid),      std::int64_t(d.vendorid),
                           std::int64_t(d.status),         std::int64_t(d.bisfromspooler),
                           std::int64_t(d.isqvrsupported), std::int64_t(d.selected),
                           std::int64_t(d.entryflag),      std::int64_t(d.displayhostname),
                           std::int64_t(d.entryvalue),     std::int64_t(d.entrypair[0]),
                           std::int64_t(d.entrypair[1]),   std::int64_t(d.scrprt_taskid),
                           std::int64_t(d.entryvalues[0]), std::int64_t(d.entryvalues[1]),
                           std::int64_t(d.entryvalues[2]), std::int64_t(d.bissilentinstall),
                           std::int64_t(d.entrylast)})
        EXPECT_EQ(v, 0);
}

TEST(DeviceData, CopyTakesEveryMemberIncludingTheCapabilities)
{
    DeviceData a;
    a.ipaddress = L"10.0.0.5";
    a.devicecaps.timeoutms = 4000;
    a.devicecaps.scan2pcversion = L"3.1";
    a.entryvalues[2] = -1;
    DeviceData b = a;
    a.devicecaps.timeoutms = 1;
    EXPECT_EQ(b.ipaddress, L"10.0.0.5");
    EXPECT_EQ(b.devicecaps.timeoutms, 4000u);
    EXPECT_EQ(b.devicecaps.scan2pcversion, L"3.1");
    EXPECT_EQ(b.entryvalues[2], -1);
}
