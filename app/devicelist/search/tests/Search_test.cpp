// The device search: the handler's filter and button answers, the reply's records, and one search
// through the search dialog library under the offscreen platform.
#include "devicelist/CDiscoveryData.h"
#include "devicelist/CDiscoverySearchResult.h"
#include "devicelist/MyAppHandler.h"

#include "FreshList.h"
#include "UIManager.h"
#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/netlab.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A device element as the dialog describes it.
std::wstring device(const std::wstring& model, const std::wstring& ip, const std::wstring& ext,
                    const std::wstring& mfg = L"Calder", const std::wstring& mac = L"")
{
    return L"<device><devicename>" + model + L" printer</devicename><modelname>" + model +
           L"</modelname><ipaddress>" + ip + L"</ipaddress><macaddress>" + mac +
           L"</macaddress><deviceid>MFG:" + mfg + L";MDL:" + model + L";</deviceid><ext>" + ext +
           L"</ext><ipv6address>fe80::9%2</ipv6address>" + L"<serialnumber>SN-" + model +
           L"</serialnumber></device>";
}

// A fresh device list and configuration, an OEM description naming one supported maker, and
// message boxes answered by the test.
struct Search {
    explicit Search(const std::string& sections = "") : fresh(sections)
    {
        const fs::path file = qvrtest::currentHome().root() / "oem.xml";
        std::ofstream(file) << "<oem><properties><property name=\"name\" value=\"Calder\"/></properties>"
                            << "<manufacturers><manufacturer name=\"Calder\"/></manufacturers></oem>";
        ui->UseOemDescription(plat::fromUtf8(file.string()));
        ui->SetMessageBoxTestHook([this](const std::wstring& text, unsigned type) {
            boxes.push_back(text);
            types.push_back(type);
            return 1;
        });
        CDiscoverySearchResult::LegacyModels().clear();
    }
    ~Search()
    {
        CDiscoverySearchResult::LegacyModels().clear();
        ui->SetMessageBoxTestHook({});
        ui->UseOemDescription(L"");
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    UIManager* ui = UIManager::Instance();
    FreshList fresh;
    std::vector<std::wstring> boxes;
    std::vector<unsigned> types;
};

} // namespace

TEST(DeviceFilter, ShowsSupportedUnlistedDevicesOfTheProtocolOrAnOlderModel)
{
    Search s;
    CDiscoverySearchResult::LegacyModels() = {L"QX 10 Series", L"RT"};
    PrinterInfo listed;
    listed.uniqueid = 1;
    listed.ipaddress = L"10.0.0.7";
    listed.macaddress = L"00:11:22:33:44:55";
    DeviceList::CreateInstance()->AddEntry(listed, true);
    // A listed device that no longer answers at its address.
    PrinterInfo gone = listed;
    gone.uniqueid = 2;
    gone.ipaddress = L"10.0.0.9";
    gone.macaddress = L"00:11:22:33:44:66";
    DeviceList::CreateInstance()->AddEntry(gone, false);
    struct Case {
        std::wstring xml;
        int verdict;
    } cases[] = {
        {device(L"QX 50", L"10.0.0.5", L"QVR:1"), 1},
        {device(L"QX 50", L"10.0.0.5", L"QVR:1", L"Other"), 0}, // maker not listed
        {device(L"QX 50", L"10.0.0.5", L"qvr:1"), 0},           // neither protocol nor older model
        {device(L"QX 10", L"10.0.0.5", L""), 1},                // the model is in an entry
        {device(L"RT 200", L"10.0.0.5", L""), 1},               // an entry is in the model
        {device(L"qx 10", L"10.0.0.5", L""), 0},                // other letter case
        {device(L"QX 50", L"10.0.0.7", L"QVR:1"), 0},           // already listed by address
        {device(L"QX 50", L"10.0.0.8", L"QVR", L"Calder", L"00:11:22:33:44:55"), 0}, // by MAC
        {device(L"QX 50", L"10.0.0.9", L"QVR", L"Calder", L"00:11:22:33:44:77"), 0}, // by address
        {device(L"QX 50", L"10.0.0.8", L"QVR", L"Calder", L"00:11:22:33:44:66"), 1}, // moved there
        {L"<device><modelname>QX", 0},                                               // does not parse
    };
    MyAppHandler handler(5);
    for (const Case& c : cases)
        EXPECT_EQ(handler.DeviceFilter(c.xml.c_str(), nullptr), c.verdict) << plat::toUtf8(c.xml);
}

TEST(SearchDialogHandler, AddCountsTheChoiceAndAnswersTheAddressField)
{
    Search s;
    MyAppHandler handler(2);
    const std::wstring two =
        L"<devicelist>" + device(L"A", L"1.1.1.1", L"QVR") + device(L"B", L"1.1.1.2", L"QVR");
    const std::wstring three = two + device(L"C", L"1.1.1.3", L"QVR") + L"</devicelist>";
    int handled = -1;
    EXPECT_EQ(handler.OnDialogEvent(L"addbtn.onclick", (two + L"</devicelist>").c_str(), nullptr, &handled),
              6);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(s.boxes.empty());
    for (const wchar_t* name : {L"addbtn.onclick", L"ADDBTN.ONCLICK"}) {
        handled = -1;
        EXPECT_EQ(handler.OnDialogEvent(name, three.c_str(), nullptr, &handled), 7);
        EXPECT_EQ(handled, 1);
    }
    EXPECT_EQ(s.boxes, std::vector<std::wstring>(2, L"Currently you can add maximum 2 device(s)."));
    EXPECT_EQ(handler.OnDialogEvent(L"iptext1.onempty", L"", nullptr, &handled), 7);
    EXPECT_EQ(s.boxes.back(), L"Please enter a valid ip address.      ");
    EXPECT_EQ(s.types, std::vector<unsigned>(3, 0x40));
    for (const wchar_t* name : {L"settings.onok", L"cancel.onclick"}) {
        handled = -1;
        EXPECT_EQ(handler.OnDialogEvent(name, L"", nullptr, &handled), 2);
        EXPECT_EQ(handled, 0);
    }
}

TEST(SearchResult, RecordsOfTheReplyWithEveryAddressNormalised)
{
    Search s;
    CDiscoverySearchResult search;
    const std::wstring reply = L"<devicelist>" + device(L"A", L"[FE80::1]", L"QVR:x") +
                               device(L"B", L"localhost", L"qvr") + device(L"C", L"fe80::1%4", L"") +
                               L"</devicelist>";
    EXPECT_FALSE(search.ParseSearchResult(reply, 2)); // the third is dropped
    ASSERT_EQ(search.Results().size(), 2u);
    const PrinterInfo& a = search.Results()[0];
    EXPECT_EQ(a.ipaddress, L"fe80::1");
    EXPECT_EQ(a.isipv6, 1u);
    EXPECT_EQ(a.ipv6absoluteaddr, L"fe80::1");
    EXPECT_EQ(a.isqvrsupported, 1u);
    EXPECT_EQ(a.printername, L"A printer");
    EXPECT_EQ(a.serialnumber, L"SN-A");
    EXPECT_EQ(a.deviceid, L"MFG:Calder;MDL:A;");
    EXPECT_EQ(a.manufacturer, L"Calder");
    EXPECT_EQ(a.isinfoavailable, 1u);
    EXPECT_EQ(a.isusb, 0u);
    EXPECT_EQ(a.bisfromspooler, 0u);
    // The second device's host name is resolved too.
    const PrinterInfo& b = search.Results()[1];
    EXPECT_EQ(b.hostname, L"localhost");
    EXPECT_EQ(b.ipaddress, L"127.0.0.1");
    EXPECT_EQ(b.displayhostname, 1u);
    EXPECT_EQ(b.isipv6, 0u);
    EXPECT_EQ(b.ipv6absoluteaddr, L"fe80::9");
    EXPECT_EQ(b.isqvrsupported, 0u);

    EXPECT_TRUE(search.ParseSearchResult(reply, 3));
    ASSERT_EQ(search.Results().size(), 3u);
    EXPECT_EQ(search.Results()[2].ipaddress, L"fe80::1");
    EXPECT_EQ(search.Results()[2].displayhostname, 0u);
    EXPECT_TRUE(search.ParseSearchResult(L"<devicelist><device>", 3));
    EXPECT_TRUE(search.Results().empty());
}

TEST(SearchResult, LegacyModelsAreReadOncePerRun)
{
    Search s(
        R"(<section id="legacydevicelist"><models><model name="QX 10"/><!-- c --><model/><model name="RT"/></models></section>)");
    MyAppHandler handler(1);
    EXPECT_EQ(handler.OnDialogInit(nullptr), 1);
    EXPECT_EQ(CDiscoverySearchResult::LegacyModels(), (std::vector<std::wstring>{L"QX 10", L"RT"}));
    CDiscoverySearchResult::LegacyModels().push_back(L"kept");
    EXPECT_EQ(handler.OnDialogInit(nullptr), 1);
    EXPECT_EQ(CDiscoverySearchResult::LegacyModels().size(), 3u);

    Search none;
    EXPECT_EQ(MyAppHandler(1).OnDialogInit(nullptr), 0);
}

namespace {

// The test's application under the offscreen platform, the search dialog library in the program
// folder, and its state file.
struct SearchDialogLab {
    SearchDialogLab() : state(qvrtest::currentHome().tmp() / "findlet.state")
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (QApplication::instance() == nullptr)
            app = std::make_unique<QApplication>(argc, argv);
        ::setenv("QVR_FINDLET_STATE", state.c_str(), 1);
        fs::create_directories(QVR_SCREENSHOT_DIR);
        ::setenv("QVR_FINDLET_SCREENSHOT", (fs::path(QVR_SCREENSHOT_DIR) / "device-search.png").c_str(), 1);
        UIManager::Instance()->SetProgramFolder(QVR_LIBRARY_DIR);
    }
    ~SearchDialogLab()
    {
        UIManager::Instance()->SetProgramFolder({});
        ::unsetenv("QVR_FINDLET_SCREENSHOT");
        ::unsetenv("QVR_FINDLET_STATE");
    }
    void write(const std::wstring& text) { std::ofstream(state) << plat::toUtf8(text); }
    std::string calls() const
    {
        std::ifstream in(state.string() + ".calls");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    int argc = 1;
    char name[20] = "search_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    fs::path state;
};

} // namespace

TEST(DeviceSearchDialog, ThreeChosenWithRoomForTwoThenTwoAdded)
{
    Search s;
    SearchDialogLab lab;
    lab.write(L"device " + device(L"A", L"10.0.0.1", L"QVR") + L"\ndevice " +
              device(L"B", L"10.0.0.2", L"QVR", L"Other") + L"\ndevice " + device(L"C", L"10.0.0.3", L"QVR") +
              L"\ndevice " + device(L"D", L"10.0.0.4", L"QVR") + L"\ntyped\nchoose 0 1 2\nchoose 0 2\n");
    CDiscoverySearchResult search;
    EXPECT_EQ(search.ShowDeviceSearchDialog(2), 1);
    EXPECT_EQ(lab.calls(),
              "language EN\n"
              "request <?xml version=\"1.0\" encoding=\"utf-16\"?> <option> <dialogmode>1</dialogmode>   "
              "<snmp_community_key>Wex</snmp_community_key> </option> \n"
              "init 0\nfilter 0 1\nfilter 1 0\nfilter 2 1\nfilter 3 1\n"
              "event iptext1.onempty 7 1\nevent addbtn.onclick 7 1\nevent addbtn.onclick 6 1\n");
    ASSERT_EQ(search.Results().size(), 2u);
    EXPECT_EQ(search.Results()[0].modelname, L"A");
    EXPECT_EQ(search.Results()[1].modelname, L"D");
    EXPECT_EQ(s.boxes, (std::vector<std::wstring>{L"Please enter a valid ip address.      ",
                                                  L"Currently you can add maximum 2 device(s)."}));
    EXPECT_TRUE(fs::exists(fs::path(QVR_SCREENSHOT_DIR) / "device-search.png"));
}

TEST(DeviceSearchDialog, RefusedAtTheLimitAndTheCommunityIsASetting)
{
    {
        Search s;
        SearchDialogLab lab;
        lab.write(L"device " + device(L"A", L"10.0.0.1", L"QVR") + L"\nchoose 0\n");
        CDiscoverySearchResult search;
        EXPECT_EQ(search.ShowDeviceSearchDialog(0), 1);
        EXPECT_EQ(s.boxes, std::vector<std::wstring>{
                               L"You can't add device, as maximum device count has been reached."});
        EXPECT_EQ(s.types, std::vector<unsigned>{0x30});
        EXPECT_EQ(lab.calls(), "");
        EXPECT_TRUE(search.Results().empty());
    }
    Search s(R"(<section id="UI"><snmp_community_key>Site&amp;1</snmp_community_key></section>)");
    EXPECT_NE(CDiscoverySearchResult::RequestDocument().find(
                  L"<snmp_community_key>Site&amp;1</snmp_community_key>"),
              std::wstring::npos);
}

TEST(DeviceSearchDialog, TypedAddressIsAskedOverSnmp)
{
    Search s;
    SearchDialogLab lab;
    qvrtest::LoopbackAddress address;
    devsim::Device dev(devsim::parseDescription(
                           R"(<device model="QX 10"><snmp community="Wex">
                                <value oid="1.3.6.1.2.1.1.5.0" type="string" value="Office &amp; lab"/>
                                <value oid="1.3.6.1.2.1.25.3.2.1.3.1" type="string" value="QX 10"/>
                                <value oid="1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1" type="string" value="MFG:Calder;MDL:QX 10;"/>
                                <value oid="1.3.6.1.2.1.1.1.0" type="string" value="QVR printer"/>
                              </snmp></device>)",
                           "."),
                       devsim::Options::at(address.ip()));
    dev.start();
    qvrtest::LoopbackAddress silent;
    lab.write(L"typed " + plat::fromUtf8(address.ip()) + L"\ntyped " + plat::fromUtf8(silent.ip()) +
              L"\nchoose 0\n");
    CDiscoverySearchResult search;
    EXPECT_EQ(search.ShowDeviceSearchDialog(3), 1);
    EXPECT_NE(lab.calls().find("typed " + address.ip() + " answered\nfilter 0 1\ntyped " + silent.ip() +
                               " silent\n"),
              std::string::npos)
        << lab.calls();
    ASSERT_EQ(search.Results().size(), 1u);
    EXPECT_EQ(search.Results()[0].ipaddress, plat::fromUtf8(address.ip()));
    EXPECT_EQ(search.Results()[0].printername, L"Office & lab");
    EXPECT_EQ(search.Results()[0].modelname, L"QX 10");
    EXPECT_EQ(search.Results()[0].isqvrsupported, 1u);
}

TEST(DeviceSearchDialog, BroadcastFindsTheDevicesOfAPrivateNetwork)
{
    qvrtest::NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    ASSERT_TRUE(lab.makeBridge(3)) << lab.error();
    Search s;
    SearchDialogLab dialogLab;
    const char* makers[] = {"Calder", "Other", "Calder"};
    std::vector<std::unique_ptr<devsim::Device>> devices;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string model = "QX " + std::to_string(10 * (i + 1));
        devices.push_back(std::make_unique<devsim::Device>(
            devsim::parseDescription(
                "<device model=\"" + model +
                    "\"><snmp community=\"Wex\">"
                    "<value oid=\"1.3.6.1.2.1.1.5.0\" type=\"string\" value=\"dev" +
                    std::to_string(i) +
                    "\"/>"
                    "<value oid=\"1.3.6.1.2.1.25.3.2.1.3.1\" type=\"string\" value=\"" +
                    model +
                    "\"/>"
                    "<value oid=\"1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1\" type=\"string\" value=\"MFG:" +
                    makers[i] + ";MDL:" + model +
                    ";\"/>"
                    "<value oid=\"1.3.6.1.2.1.1.1.0\" type=\"string\" value=\"QVR\"/>"
                    "</snmp></device>",
                "."),
            devsim::Options::at("0.0.0.0")));
        bool started = false;
        ASSERT_TRUE(lab.run(lab.member(i), [&] {
            devices.back()->start();
            started = true;
        }));
        ASSERT_TRUE(started);
    }
    ::setenv("QVR_FINDLET_NETNS", ("/run/netns/" + lab.hub()).c_str(), 1);
    dialogLab.write(L"broadcast\nchoose 0 1\n");
    CDiscoverySearchResult search;
    EXPECT_EQ(search.ShowDeviceSearchDialog(5), 1);
    ::unsetenv("QVR_FINDLET_NETNS");
    ASSERT_EQ(search.Results().size(), 2u) << dialogLab.calls();
    EXPECT_EQ(search.Results()[0].ipaddress, plat::fromUtf8(qvrtest::NetLab::memberIp(0)));
    EXPECT_EQ(search.Results()[0].modelname, L"QX 10");
    EXPECT_EQ(search.Results()[1].ipaddress, plat::fromUtf8(qvrtest::NetLab::memberIp(2)));
    EXPECT_EQ(search.Results()[1].printername, L"dev2");
}
