// The alert list page's logic: its event table, the saved devices read from the configuration
// store and written to AlertList.xml's device list (a network device of devsim by its address),
// and the programs a page may start.
#include "alertcore/AlertListLogicClass.h"
#include "alertcore/PageProgram.h"
#include "alertcore/SortedAlertList.h"
#include "alertcore/StatusInfoDecoder.h"

#include "AlertConfigHome.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <common/FileUtil.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

using namespace Alert;

namespace {

namespace fs = std::filesystem;

// A network device answering a paper jam and serving its status document.
std::unique_ptr<devsim::Device> jammedDevice(const std::string& ip)
{
    fs::path dir = qvrtest::currentHome().tmp() / "device";
    fs::create_directories(dir);
    fs::copy_file(QVR_DEVSIM_SM_XML, dir / "sm.xml", fs::copy_options::overwrite_existing);
    const std::string xml =
        "<device model=\"QVR T100\"><http><path name=\"/Glintpad/sm.xml\"><answer status=\"200\" "
        "file=\"sm.xml\"/></path></http><snmp community=\"public\"><status>04 10 00 00 00 00 00 00</status>"
        "</snmp></device>";
    devsim::Options o = devsim::Options::at(ip);
    o.snmpResponder = true;
    auto device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, dir), o);
    device->start();
    return device;
}

} // namespace

TEST(AlertListLogic, EventsAreMatchedExactly)
{
    AlertListLogicClass logic;
    wchar_t result[1024] = {};
    EXPECT_EQ(logic.OnEvent(L"", L"page_load", L"", result), 0);
    EXPECT_EQ(std::wstring(result), L"");
    EXPECT_EQ(logic.OnShown(L"", result), 1);
    EXPECT_EQ(std::wstring(result), L"Show Done");
    wchar_t page[260] = {};
    EXPECT_EQ(logic.initializeScreen(L"AlertListLogicClass", page), 1);
    EXPECT_EQ(plat::toPath(page), SortedAlertList::DefaultFile());
    // Nothing to order from and no settings program outside the program folder.
    result[0] = 0;
    EXPECT_EQ(logic.OnEvent(L"", L"OnOrderSupply", L"", result), 1);
    EXPECT_EQ(std::wstring(result), L"");
}

TEST(AlertListLogic, SavedNetworkDeviceIsReadByItsAddress)
{
    qvrtest::LoopbackAddress address;
    auto device = jammedDevice(address.ip());
    const std::string list = "<devicelist><printerinfo printername=\"t100 queue\" modelname=\"QVR T100\" "
                             "ipaddress=\"" +
                             address.ip() + "\" portname=\"IP_" + address.ip() +
                             "\" isusb=\"0\"/></devicelist>";
    AlertConfigHome home(qvrtest::uiSection(list));
    const fs::path user = plat::toPath(FileUtil::GetAllUsersFolder()) / "Config.xml";
    fs::create_directories(user.parent_path());
    std::ofstream(user) << "<QVRConfig>" << qvrtest::uiSection(list) << "</QVRConfig>";
    unsigned char none[8] = {};
    fs::path info = plat::toUtf8(StatusInfoDecoder(none).FilePath());
    fs::create_directories(info.parent_path());
    // The state control's part of the file stays, and so does the device an alert listed; an
    // earlier load's own device goes.
    std::ofstream(SortedAlertList::DefaultFile())
        << "<AlertList><sortedlist ticks=\"3\"><device name=\"old\" timestamp=\"123\"/>"
           "<device name=\"alerted\" portname=\"10.9.9.9\" timestamp=\"1700000000\"/></sortedlist>"
           "<DevStates autoclose=\"false\"/></AlertList>";

    AlertListLogicClass logic;
    wchar_t result[1024] = {};
    EXPECT_EQ(logic.OnEvent(L"", L"PAGE_LOAD", L"", result), 1);
    logic.WaitForPageLoad();
    plat::xml::ParseResult r = plat::xml::parseFile(SortedAlertList::DefaultFile());
    ASSERT_TRUE(r.doc);
    std::vector<xmlNode*> devices = plat::xml::selectAll(r.doc.get(), "/AlertList/sortedlist/device");
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(plat::xml::attributeOr(devices[0], "name"), "alerted");
    devices.erase(devices.begin());
    EXPECT_EQ(plat::xml::attributeOr(devices[0], "name"), "t100 queue");
    EXPECT_EQ(plat::xml::attributeOr(devices[0], "portname"), address.ip()) << "the page's actions name it by it";
    EXPECT_EQ(plat::xml::attributeOr(devices[0], "timestamp"), "123");
    EXPECT_EQ(plat::xml::attributeOr(devices[0], "model"), "QVR T100");
    EXPECT_EQ(plat::xml::attributeOr(devices[0], "isUSB"), "0");
    std::vector<xmlNode*> infos = plat::xml::selectAll(r.doc.get(), "/AlertList/sortedlist/device/info");
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(plat::xml::attributeOr(infos[0], "status"), "Paper jam in Tray 1");
    EXPECT_NE(plat::xml::selectSingle(r.doc.get(), "/AlertList/DevStates[@autoclose='false']"), nullptr);
    EXPECT_EQ(plat::xml::attributeOr(plat::xml::selectSingle(r.doc.get(), "/AlertList/sortedlist"), "ticks"),
              "3");

    // The selected device's toner is not low.
    const std::wstring item = L"<device name=\"t100 queue\" model=\"QVR T100\" isUSB=\"0\" portname=\"" +
                              plat::fromUtf8(address.ip()) + L"\"/>";
    EXPECT_EQ(logic.OnEvent(L"", L"ShowHideOrderSupplies", item.c_str(), result), 0);
    EXPECT_EQ(std::wstring(result), L"false");
    // Low once the list was read again: the page's question takes the last reading.
    device->snmpResponder()->set({"1.3.6.1.4.1.236.11.5.1.1.9.15.0", "hex", "02 00 00 05 00 00 00 00"});
    EXPECT_EQ(logic.OnEvent(L"", L"UPDATE_STATUS", L"", result), 1);
    logic.WaitForPageLoad();
    EXPECT_EQ(logic.OnEvent(L"", L"ShowHideOrderSupplies", item.c_str(), result), 1);
    EXPECT_EQ(std::wstring(result), L"true");
}

// A saved device that does not answer (its SNMP port takes requests and answers none) is listed as
// not answering beside the one that answers; the page's calls return at once while it is read,
// and a second load does not wait for the first.
TEST(AlertListLogic, SilentSavedDevicesAreListedAndNoPageCallWaits)
{
    qvrtest::LoopbackAddress address;
    auto device = jammedDevice(address.ip());
    qvrtest::LoopbackAddress quiet;
    const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(161);
    ::inet_pton(AF_INET, quiet.ip().c_str(), &a.sin_addr);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    auto saved = [](const std::string& name, const std::string& ip) {
        return "<printerinfo printername=\"" + name + "\" modelname=\"QVR T100\" ipaddress=\"" + ip +
               "\" portname=\"IP_" + ip + "\" isusb=\"0\"/>";
    };
    const std::string list =
        "<devicelist>" + saved("silent", quiet.ip()) + saved("jammed", address.ip()) + "</devicelist>";
    AlertConfigHome home(qvrtest::uiSection(list));
    const fs::path user = plat::toPath(FileUtil::GetAllUsersFolder()) / "Config.xml";
    fs::create_directories(user.parent_path());
    std::ofstream(user) << "<QVRConfig>" << qvrtest::uiSection(list) << "</QVRConfig>";

    AlertListLogicClass logic;
    wchar_t result[1024] = {};
    const std::wstring item = L"<device name=\"silent\" model=\"QVR T100\" isUSB=\"0\" portname=\"" +
                              plat::fromUtf8(quiet.ip()) + L"\"/>";
    // Bounds far below the device's time-out: the calls hand the reading to the reader.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(logic.OnEvent(L"", L"PAGE_LOAD", L"", result), 1);
    EXPECT_EQ(logic.OnEvent(L"", L"ShowHideOrderSupplies", item.c_str(), result), 0);
    EXPECT_EQ(std::wstring(result), L"false");
    EXPECT_EQ(logic.OnEvent(L"", L"PAGE_LOAD", L"", result), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    logic.WaitForPageLoad();

    plat::xml::ParseResult r = plat::xml::parseFile(SortedAlertList::DefaultFile());
    ASSERT_TRUE(r.doc);
    EXPECT_EQ(
        plat::xml::attributeOr(plat::xml::selectSingle(r.doc.get(), "/AlertList/sortedlist"), "reading"),
        "0");
    xmlNode* quietInfo =
        plat::xml::selectSingle(r.doc.get(), "/AlertList/sortedlist/device[@name='silent']/info");
    ASSERT_NE(quietInfo, nullptr);
    EXPECT_EQ(plat::xml::attributeOr(quietInfo, "type"), "noanswer");
    EXPECT_EQ(plat::xml::attributeOr(quietInfo, "status"), "Not answering");
    xmlNode* jammed =
        plat::xml::selectSingle(r.doc.get(), "/AlertList/sortedlist/device[@name='jammed']/info");
    ASSERT_NE(jammed, nullptr);
    EXPECT_EQ(plat::xml::attributeOr(jammed, "status"), "Paper jam in Tray 1");
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(logic.OnEvent(L"", L"ShowHideOrderSupplies", item.c_str(), result), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000));

    // The list closed while the silent device is read: the close does not wait for that device.
    auto reading = [] {
        plat::xml::ParseResult now = plat::xml::parseFile(SortedAlertList::DefaultFile());
        xmlNode* list = now.doc ? plat::xml::selectSingle(now.doc.get(), "/AlertList/sortedlist") : nullptr;
        return list != nullptr && plat::xml::attributeOr(list, "reading") == "1";
    };
    EXPECT_EQ(logic.OnEvent(L"", L"PAGE_LOAD", L"", result), 1);
    for (int i = 0; i < 400 && !reading(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(reading());
    EXPECT_EQ(logic.UnInitialize(), 1);
    EXPECT_TRUE(reading()) << "the close waited for the silent device";
    logic.WaitForPageLoad();
    EXPECT_FALSE(reading());
    ::close(silent);
}

TEST(AlertListLogic, PagesStartOnlyProgramsOfTheProgramFolder)
{
    const std::wstring self = plat::toWide(fs::read_symlink("/proc/self/exe").filename());
    EXPECT_EQ(PageProgramPath(self), plat::toPath(FileUtil::GetModuleFolder()) / plat::toPath(self));
    for (const wchar_t* name : {L"", L".", L"..", L"../bin/sh", L"/bin/sh", L"$HOME/x", L"%WINDIR%\\notepad.exe",
                                L"no-such-program"}) {
        SCOPED_TRACE(plat::toUtf8(name));
        EXPECT_EQ(PageProgramPath(name), fs::path());
        EXPECT_FALSE(StartPageProgram(name, {L"/T=5"}));
    }
}
