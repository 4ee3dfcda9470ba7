// The example's report against the simulated device of scripts/run, on a loopback address of the
// test's own: every part of the report is read from the device, and a silent device fails it.
#include "DeviceReport.h"

#include "devsim/device.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ExampleReport, ReadsTheDefaultDevice)
{
    qvrtest::LoopbackAddress addr;
    devsim::Options o = devsim::Options::at(addr.ip());
    o.rawPort = 0;
    devsim::Device dev(devsim::loadDescription(QVR_DEFAULT_DEVICE), o);
    dev.start();

    std::ostringstream out, err;
    ASSERT_EQ(QVR::Example::PrintDeviceReport(addr.ip(), out, err), QVR::Example::kReportOk) << err.str();
    const std::string report = out.str();
    for (const char* part : {"Selected device: ", "Model:         QVR M5521cdn", "Serial number: VQX7000123",
                             "Sleep timer:   15 min", "Host name:     QVR-M5521",
                             "Bytes:         02 00 00 07 50 37 1E 05", "Level:         Warning",
                             "Text:          Toner low (Yellow)", "Trays: Tray 1, Tray 2, MP Tray",
                             "Black: TN-5521K"})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(dev.records().httpTo("/Glintpad/sm.xml").size(), 1u);
}

TEST(ExampleReport, FailsWhenTheDeviceDoesNotAnswer)
{
    qvrtest::LoopbackAddress addr; // nothing listens there
    std::ostringstream out, err;
    EXPECT_EQ(QVR::Example::PrintDeviceReport(addr.ip(), out, err), QVR::Example::kReportFailed);
    EXPECT_NE(err.str().find("/QVR/QVR.XML"), std::string::npos) << err.str();
    EXPECT_EQ(QVR::Example::PrintDeviceReport("", out, err), QVR::Example::kReportFailed);
}

} // namespace
