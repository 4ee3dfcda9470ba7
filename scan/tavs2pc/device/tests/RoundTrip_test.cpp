// A scan settings document in the configuration server's form, its application list sent to
// devsim, devsim's choice of entry 2 with a new resolution fetched and merged: the readers give
// entry 2 with that resolution, over HTTP and over USB.
#include "DeviceExchanges.h"
#include "ProgramFolder.h"
#include "SScanXmlProtocol_LPixop.h"
#include "SScanXmlProtocol_Pixop.h"
#include "USBRequestHelper.h"
#include "XMLNSProtocolHelper.h"

#include <devsim/device.h>
#include <devsim/scan2pc.h>
#include <qvrtest/home.h>
#include <qvrtest/loopback.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The document the configuration server gives for a device with three profiles, "Default" left out.
const char* kServerDocument = R"(<?xml version="1.0" encoding="utf-8"?>
<pcscansettings>
    <HTTPURL>
        <POST Value="/QVR/ScanFaxToPC.cgi" />
        <GET Value="/QVR/UserSelect.xml" />
    </HTTPURL>
    <ScanMethod Value="Light Pixop" />
    <keshenocrsupport Value="0" />
    <UIType Value="LCD" />
    <applicationlist />
    <profiles>
        <profile name="Photo">
            <basic>
                <resolution>DPI_300</resolution><imagetype>COLOR_TRUE</imagetype><duplex>DUPLEX_OFF</duplex>
                <orientation>ORIENTATION_UPRIGHT</orientation><darkness>DARKNESS_NORMAL</darkness>
                <originaltype>ORIGINTYPE_PHOTO</originaltype><quality>QUALITY_NORMAL</quality>
                <scansize><type>SIZE_A4</type></scansize>
                <format><type id="FORMAT_JPEG" isSelected="1" /><type id="FORMAT_PDF" /><prefix>Photo</prefix>
                    <decoration>0</decoration></format>
                <actionaftersaving><type>NONE</type></actionaftersaving><saveto>/home/u/Scans</saveto>
            </basic>
        </profile>
        <profile name="Document">
            <basic>
                <resolution>DPI_200</resolution><imagetype>COLOR_GRAY</imagetype><duplex>DUPLEX_OFF</duplex>
                <orientation>ORIENTATION_UPRIGHT</orientation><darkness>DARKNESS_NORMAL</darkness>
                <originaltype>ORIGINTYPE_TEXT</originaltype><quality>QUALITY_NORMAL</quality>
                <scansize><type>SIZE_A4</type></scansize>
                <format><type id="FORMAT_PDF" isSelected="1" /><type id="FORMAT_JPEG" /><prefix>Doc</prefix>
                    <decoration>0</decoration></format>
                <actionaftersaving><type>NONE</type></actionaftersaving><saveto>/home/u/Scans</saveto>
            </basic>
        </profile>
        <profile name="Mail">
            <basic>
                <resolution>DPI_150</resolution><imagetype>COLOR_MONO</imagetype><duplex>DUPLEX_OFF</duplex>
                <scansize><type>SIZE_LETTER</type></scansize>
                <format><type id="FORMAT_PDF" isSelected="1" /></format>
                <actionaftersaving><type>EMAIL</type></actionaftersaving>
            </basic>
        </profile>
    </profiles>
</pcscansettings>
)";

const char* kDevice = R"(<device model="QVR M300">
  <usb vendor="0x1A2B" product="0x3C4D" deviceid="MFG:QVR;MDL:QVR M300;CLS:PRINTER;"/>
</device>)";

// The resolution of profile `index` of a merged document, as the Pixop reader gives it.
std::string ResolutionOf(const std::string& merged, int index)
{
    SXMLProtocolHelper::SScanXmlProtocol_Pixop reader("WexXML");
    std::string text = merged;
    EXPECT_EQ(reader.SetSource(text), 1);
    return reader.getResolution(index);
}

struct RoundTrip : ::testing::Test {
    qvrtest::LoopbackAddress addr;
    std::filesystem::path socket = qvrtest::currentHome().tmp() / "roundtrip.usb";
    devsim::Device dev{devsim::parseDescription(kDevice, "."), Options()};
    std::shared_ptr<devsim::Scan2Pc> s2pc = devsim::Scan2Pc::attach(dev);

    devsim::Options Options()
    {
        devsim::Options o = devsim::Options::at(addr.ip());
        o.rawPort = 0;
        o.usbSocket = socket;
        return o;
    }
    void SetUp() override
    {
        ::setenv("QVR_USB_BACKEND", ("loopback:" + socket.string()).c_str(), 1);
        dev.start();
    }
    void TearDown() override { ::unsetenv("QVR_USB_BACKEND"); }
};

TEST_F(RoundTrip, NetworkRoad)
{
    for (bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "pixop");
        std::unique_ptr<SXMLProtocolHelper::IScanXMLProtocol> proto;
        if (light)
            proto = std::make_unique<SXMLProtocolHelper::SScanXmlProtocol_LPixop>();
        else
            proto = std::make_unique<SXMLProtocolHelper::SScanXmlProtocol_Pixop>();
        std::string doc = kServerDocument;
        ASSERT_EQ(proto->SetSource(doc), 1);
        const std::string post = SXMLProtocolHelper::SXMLHelper::GetPostURL(doc);
        s2pcdevice::SendAppList(proto->get_XML_SCAN_APP_LIST(), addr.ip(), post);
        EXPECT_NE(s2pc->appList().find("<AppName Value=\"Document\" />"), std::string::npos);

        s2pc->choose(2, {{"Resolution", "DPI_600"}});
        std::string selection;
        ASSERT_EQ(s2pcdevice::RequestUserSelection(addr.ip(), SXMLProtocolHelper::SXMLHelper::GetGetURL(doc),
                                                   selection),
                  S_OK);
        int index = -1;
        EXPECT_EQ(proto->merge_XML_SCAN_SET_OPTION(selection, &index), 0);
        EXPECT_EQ(index, 1);
        const std::string merged = proto->GetXMLString();
        EXPECT_EQ(ResolutionOf(merged, index), "DPI_600");
        EXPECT_EQ(ResolutionOf(merged, 0), "DPI_300");
        EXPECT_EQ(SXMLProtocolHelper::SXMLHelper::GetScanMethod(merged), 1);
    }
}

TEST_F(RoundTrip, UsbRoad)
{
    XMLNSProtocolLPixop::qvrscanxml doc;
    ASSERT_EQ(doc.Load(kServerDocument), 0);
    USBApplicationList usb;
    usb.SetDeviceName("QVR M300");
    const std::string list = doc.get_XML_SCAN_APP_LIST();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(usb.SendApplicationList(list), 0);
    EXPECT_EQ(s2pc->appList(), list);

    s2pc->choose(2, {{"Resolution", "DPI_600"}});
    std::string selection;
    ASSERT_GT(usb.getDeviceOption(selection), 0u);
    int index = -1;
    EXPECT_EQ(doc.merge_XML_SCAN_SET_OPTION(selection, &index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ResolutionOf(doc.ToString(), index), "DPI_600");
}

} // namespace
