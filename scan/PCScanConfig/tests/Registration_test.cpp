// Registration and task errors end to end: the built library, the saved device list, the cached
// capabilities, the task data and credential lists the plug-ins wrote, a simulated device answering
// the registration page and the status question, and the spooler companion's and the main
// program's starts.
#include "PCScanConfig/IFaxConfig_CALDER.h"
#include "PCScanConfig/IWexConfig_CALDER.h"

#include "FreeAddress.h"
#include "ServerFixture.h"

#include "Config/IConfigMgr.h"
#include "common/FileUtil.h"
#include "devsim/description.h"
#include "devsim/device.h"
#include "qvrtest/loopback.h"

#include "plat/process.h"
#include "plat/text.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace serverfixture;
using Registration = InstalledServer;

constexpr const char* kPage = "/QVR/ScanFaxToPC.cgi";
constexpr const char* kScanOid = "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.";
constexpr const char* kFaxOid = "1.3.6.1.4.1.236.11.5.11.81.12.16.1.2.";
constexpr const char* kStatusOid = "1.3.6.1.4.1.236.11.5.1.1.9.15.0";

std::string capsDocument(bool lcd)
{
    return std::string("<DeviceCapability><ProductInfo><Vid>1A2B</Vid><Pid>3C4D</Pid><MDL>QVR T100</MDL>"
                       "</ProductInfo><SoftwareInterfaceInfo><Scan2PC><Scan2PCInfo><UIType Value=\"") +
           (lcd ? "LCD" : "LED") + "\"/></Scan2PCInfo></Scan2PC></SoftwareInterfaceInfo></DeviceCapability>";
}

std::string quoted(const std::string& body)
{
    std::string out;
    for (char c : body)
        out += c == '"' ? std::string("&quot;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    return out;
}

enum class Call { Registration, TaskError };

struct Case {
    const char* name;
    bool fax = false;
    Call call = Call::Registration;
    std::vector<std::string> answers{};  // registration page bodies in turn ("404" answers 404)
    bool online = true;                  // the device answers the status question
    bool lcd = false;
    bool listed = true;
    std::string oid{};
    unsigned task = 12;
    std::vector<std::string> starts{};   // launch lines, without the newline
    std::vector<std::string> requests{}; // RegiType or element of each post, in turn
    std::string uniqueId = "Q7";
    std::string currentUser{};           // the current-user document's user, when one is written
};

// One device of the case on its own address, with everything the server reads about it.
class Scene {
public:
    Scene(const Case& c, const fs::path& log) : case_(c), log_(log)
    {
        std::string xml =
            "<device model=\"QVR T100\"><http><path name=\"" + std::string(kPage) + "\" type=\"text/xml\">";
        for (const std::string& a : c.answers)
            xml += a == "404" ? std::string("<answer status=\"404\"/>")
                              : "<answer status=\"200\" body=\"" + quoted(a) + "\"/>";
        xml += "</path></http>";
        if (c.online)
            xml += "<snmp><status>04 00 00 00 00 00 00 00</status></snmp>";
        xml += "</device>";
        devsim::Options o;
        o.rawPort = 0;
        addressed_ = std::make_unique<AddressedDevice>(xml, o);
        ip_ = addressed_->ip;

        const fs::path data(plat::toUtf8(FileUtil::GetAllUsersFolder()));
        std::wstring list = c.listed
                                ? L"<devicelist><printerinfo displayhostname=\"0\" ipaddress=\"" +
                                      plat::fromUtf8(ip_) + L"\"/></devicelist>"
                                : L"<devicelist><printerinfo displayhostname=\"0\" ipaddress=\"10.9.9.9\"/>"
                                  L"</devicelist>";
        EXPECT_EQ(IConfigMgr::ISetConfigData(1, L"UI", L"devicelist", list), 0);
        writeFile(data / "DeviceCaps" / (ip_ + ".xml"), capsDocument(c.lcd));
        const std::string side = c.fax ? "FaxConfig" : "ScanConfig";
        writeFile(data / side / "tav.xml", "<tavdata>\r\n<_" + ip_ + ">12</_" + ip_ + "></tavdata>");
        if (c.fax)
            writeFile(data / "FaxConfig" / "pcfaxactivationcred.xml",
                      "<activationlist>\r\n<device userid=\"bob\" instanceid=\"3\" uniqueid=\"" + c.uniqueId +
                          "\">" + ip_ + "</device>\r\n</activationlist>");
        else
            writeFile(data / "ScanConfig" / "pcscanactivationcred.xml",
                      "<activationlist>\r\n<device userid=\"alice\" password=\"1234\" instanceid=\"5\" "
                      "uniqueid=\"" +
                          c.uniqueId + "\">" + ip_ + "</device>\r\n</activationlist>");
        fs::remove(data / "ScanConfig" / "pcscan_leddevice_data.xml");
    }

    // Runs the case's call through the classes' interfaces.
    void run(IWexConfig_CALDER& wex, IFaxConfig_CALDER& fax)
    {
        const std::wstring ip = plat::fromUtf8(ip_);
        const std::wstring oid = plat::fromUtf8(case_.oid);
        HRESULT hr = E_FAIL;
        if (case_.call == Call::Registration)
            hr = case_.fax ? fax.HandleFax2pcUserRegistration(ip, INTERFACE_NW)
                           : wex.HandleScan2pcUserRegistration(ip, INTERFACE_NW);
        else
            hr = case_.fax ? fax.HandleFax2pcTaskErrorNotification(ip, INTERFACE_NW, case_.task, oid)
                           : wex.HandleScan2pcTaskErrorNotification(ip, INTERFACE_NW, case_.task, oid);
        EXPECT_EQ(hr, S_OK) << case_.name;
    }

    // The starts made, once a start of our own behind them has been logged too.
    std::multiset<std::string> starts()
    {
        plat::Process probe;
        EXPECT_TRUE(probe.start(LAUNCHPROBE_PROGRAM, {"end"}, {}));
        probe.wait();
        std::string text = waitForLines(log_, case_.starts.size() + 1);
        std::multiset<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line != "launchprobe\tend")
                lines.insert(line);
        return lines;
    }

    // The RegiType (or the element) of each post the device got.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        for (const auto& r : addressed_->dev->records().httpTo(kPage)) {
            const std::string& body = r.parts.empty() ? r.body : r.parts[0].content;
            std::size_t at = body.find("RegiType=\"");
            if (at != std::string::npos)
                out.push_back(body.substr(at + 10, body.find('"', at + 10) - at - 10));
            else if (body.find("<F2PC_Opt") != std::string::npos)
                out.push_back("F2PC_Opt");
            else
                out.push_back("?");
        }
        return out;
    }
    std::string firstPost() const
    {
        auto posts = addressed_->dev->records().httpTo(kPage);
        return posts.empty() || posts[0].parts.empty() ? std::string() : posts[0].parts[0].content;
    }
    const std::string& ip() const { return ip_; }

private:
    const Case& case_;
    fs::path log_;
    std::unique_ptr<AddressedDevice> addressed_;
    std::string ip_;
};

std::string scanReply(const std::string& result, const std::string& instance = "")
{
    return "<root><S2PC_Regi UserID=\"alice\" Result=\"" + result + "\"" +
           (instance.empty() ? "" : " InstanceID=\"" + instance + "\"") + "/></root>";
}

std::string faxReply(const std::string& result, const std::string& instance = "")
{
    return "<root><F2PC_Regi Result=\"" + result + "\" RegiBy=\"\"" +
           (instance.empty() ? "" : " InstanceID=\"" + instance + "\"") + "/></root>";
}

const std::string kOption = "<root><F2PC_Opt Result=\"SUCCESS\"/></root>";

void runCases(const std::vector<Case>& cases, const fs::path& root)
{
    ComPtr<IWexConfig_CALDER> wex;
    ASSERT_EQ(CoCreateInstance(CLSID_WexConfig, nullptr, CLSCTX_ALL, wex), S_OK);
    ComPtr<IFaxConfig_CALDER> fax;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRFaxConfig, nullptr, CLSCTX_ALL, fax), S_OK);
    int n = 0;
    for (const Case& c : cases) {
        const fs::path log = root / ("launch-" + std::to_string(++n) + ".log");
        ::setenv("QVR_LAUNCH_LOG", log.c_str(), 1);
        Scene scene(c, log);
        scene.run(*wex, *fax);
        std::vector<std::string> expected;
        for (const std::string& s : c.starts) {
            std::string line = s;
            for (std::size_t at; (at = line.find("IP")) != std::string::npos;)
                line.replace(at, 2, scene.ip());
            expected.push_back(line);
        }
        EXPECT_EQ(scene.starts(), std::multiset<std::string>(expected.begin(), expected.end())) << c.name;
        EXPECT_EQ(scene.requests(), c.requests) << c.name;
        const fs::path led = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "ScanConfig" /
                             "pcscan_leddevice_data.xml";
        if (c.currentUser.empty())
            EXPECT_FALSE(fs::exists(led)) << c.name;
        else
            EXPECT_EQ(readFile(led), "<CurrentUser>\r\n<device userid=\"" + c.currentUser + "\" Port=\"" +
                                         scene.ip() + "\" IsUSB=\"0\">" + c.currentUser +
                                         "</device>\r\n</CurrentUser>")
                << c.name;
    }
}

} // namespace

TEST_F(Registration, ScanCases)
{
    const std::string scan5 = std::string(kScanOid) + "5";
    const auto error = Call::TaskError;
    const auto registration = Call::Registration;
    const std::vector<Case> cases = {
        {.name = "changed instance id",
         .call = error,
         .answers = {scanReply("ADD_OK", "7")},
         .oid = scan5,
         .starts = {"Tandry.exe\t/SCAN2PC_MODIFYTASK=12:7"},
         .requests = {"ADD"}},
        {.name = "same instance id",
         .call = error,
         .answers = {scanReply("ADD_OK", "5")},
         .oid = scan5,
         .requests = {"ADD"}},
        {.name = "offline",
         .call = error,
         .answers = {scanReply("ADD_OK", "7")},
         .online = false,
         .oid = scan5,
         .starts = {"Tandry.exe\t/SCAN2PC_MODIFYTTOSTATUS=12"}},
        {.name = "not the stored task",
         .call = error,
         .answers = {scanReply("ADD_OK", "7")},
         .oid = scan5,
         .task = 11},
        {.name = "status watch back to scan",
         .call = error,
         .answers = {scanReply("ADD_OK", "7")},
         .oid = kStatusOid,
         .starts = {"Tandry.exe\t/SCAN2PC_MODIFYTTOSCAN=12:7"},
         .requests = {"ADD"}},
        {.name = "no answer edits no task",
         .call = error,
         .answers = {"404"},
         .oid = kStatusOid,
         .requests = {"ADD"}},
        {.name = "unreadable answer edits no task",
         .call = error,
         .answers = {"garbage"},
         .oid = kStatusOid,
         .requests = {"ADD"}},
        {.name = "instance id not a number",
         .call = error,
         .answers = {scanReply("ADD_OK", "7;x")},
         .oid = kStatusOid,
         .requests = {"ADD"}},
        {.name = "other object",
         .call = error,
         .answers = {scanReply("ADD_OK", "7")},
         .oid = "1.3.6.1.2.1.1.5.0"},
        {.name = "held by another user, no panel",
         .call = registration,
         .answers = {scanReply("REGI_BY"), "<root><S2PC_Regi Result=\"x\" Current_User=\"carol\"/></root>"},
         .starts = {"Tandry.exe\t/SCAN2PC_DELETETASK=12", "Calder.Application\t/dblscn"},
         .requests = {"ADD", "CHECK_CURRENT_USER"},
         .currentUser = "carol"},
        {.name = "held by another user, panel",
         .call = registration,
         .answers = {scanReply("REGI_BY")},
         .lcd = true,
         .requests = {"ADD"}},
        {.name = "left the list and deleted",
         .call = registration,
         .answers = {scanReply("DELETE_OK")},
         .listed = false,
         .starts = {"Tandry.exe\t/SCAN2PC_DELETETASK=12"},
         .requests = {"DELETE"}},
        {.name = "not registered at the device",
         .call = registration,
         .answers = {scanReply("NOT_EXIST")},
         .starts = {"Tandry.exe\t/SCAN2PC_DELETETASK=12"},
         .requests = {"ADD"}},
        {.name = "no unique id", .call = registration, .answers = {scanReply("ADD_OK", "7")}, .uniqueId = ""},
    };
    runCases(cases, qvrtest::currentHome().root());
}

TEST_F(Registration, ScanRequestCarriesThePinDigestAndUnreadableListChangesNothing)
{
    Case c{.name = "pin", .answers = {scanReply("ADD_OK", "7")}};
    const fs::path log = qvrtest::currentHome().root() / "pin.log";
    ::setenv("QVR_LAUNCH_LOG", log.c_str(), 1);
    Scene scene(c, log);
    ComPtr<IWexConfig_CALDER> wex;
    ASSERT_EQ(CoCreateInstance(CLSID_WexConfig, nullptr, CLSCTX_ALL, wex), S_OK);
    ComPtr<IFaxConfig_CALDER> fax;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRFaxConfig, nullptr, CLSCTX_ALL, fax), S_OK);
    scene.run(*wex, *fax);
    EXPECT_EQ(scene.firstPost(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n\r<root>\n\r<S2PC_Regi UserID=\"alice\" "
              "UserPIN=\"81dc9bdb52d04dc20036dbd8313ed055\" UniqueID=\"Q7\" RegiType=\"ADD\" />\n\r"
              "</root>");

    // A device list that cannot be read is not "the device left it": nothing is sent or started.
    writeFile(fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "Config.xml", "<QVRConfig");
    IConfigMgr::IUnInitConfigMgr();
    EXPECT_EQ(wex->HandleScan2pcUserRegistration(plat::fromUtf8(scene.ip()), INTERFACE_NW), S_OK);
    EXPECT_EQ(scene.requests().size(), 1u);
    EXPECT_TRUE(scene.starts().empty());
}

TEST_F(Registration, FaxCases)
{
    const std::string fax3 = std::string(kFaxOid) + "3";
    const auto error = Call::TaskError;
    const std::vector<Case> cases = {
        {.name = "changed instance id",
         .fax = true,
         .call = error,
         .answers = {faxReply("ADD_OK", "4"), kOption},
         .oid = fax3,
         .starts = {"Tandry.exe\t/FAX2PC_MODIFYTASK=12:4"},
         .requests = {"ADD", "F2PC_Opt"}},
        {.name = "same instance id",
         .fax = true,
         .call = error,
         .answers = {faxReply("ADD_OK", "3"), kOption},
         .oid = fax3,
         .requests = {"ADD", "F2PC_Opt"}},
        {.name = "offline",
         .fax = true,
         .call = error,
         .answers = {faxReply("ADD_OK", "4")},
         .online = false,
         .oid = fax3,
         .starts = {"Tandry.exe\t/FAX2PC_MODIFYTTOSTATUS=12"}},
        {.name = "not the stored task",
         .fax = true,
         .call = error,
         .answers = {faxReply("ADD_OK", "4")},
         .oid = fax3,
         .task = 6},
        {.name = "status watch back to fax",
         .fax = true,
         .call = error,
         .answers = {faxReply("ADD_OK", "4"), kOption},
         .oid = kStatusOid,
         .starts = {"Tandry.exe\t/FAX2PC_MODIFYTTOFAX=12:4"},
         .requests = {"ADD", "F2PC_Opt"}},
        {.name = "refused",
         .fax = true,
         .call = error,
         .answers = {faxReply("FAX2PC_DISABLE", "4")},
         .oid = kStatusOid,
         .requests = {"ADD"}},
        {.name = "no answer keeps no stored instance id",
         .fax = true,
         .call = error,
         .answers = {"404"},
         .oid = kStatusOid,
         .requests = {"ADD"}},
    };
    runCases(cases, qvrtest::currentHome().root());
}

TEST_F(Registration, UsbDevicesWithoutPanel)
{
    devsim::Description d;
    d.model = "QVR T100";
    d.usb.deviceId = "MFG:QVR;MDL:QVR T100;";
    d.usb.registrationReply = "<root><S2PC_Regi UserID=\"LOCAL_USB\" Result=\"REGI_BY\" RegiBy=\"x\" "
                              "Current_User=\"frank\"/></root>";
    d.usb.faxToPcReplies = {"<root><F2PC_Opt Result=\"SUCCESS\"/></root>",
                            "<root><F2PC_Opt Result=\"FAIL\"/></root>"};
    devsim::Options o;
    o.httpPort = 0;
    o.rawPort = 0;
    o.usbSocket = qvrtest::currentHome().tmp() / "devsim.usb";
    devsim::Device device(d, o);
    device.start();
    ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);

    const fs::path data(plat::toUtf8(FileUtil::GetAllUsersFolder()));
    std::wstring list = L"<devicelist><printerinfo portname=\"USB001\" displayhostname=\"0\" hostname=\"\" "
                        L"ipaddress=\"\"/></devicelist>";
    ASSERT_EQ(IConfigMgr::ISetConfigData(1, L"UI", L"devicelist", list), 0);
    writeFile(data / "DeviceCaps" / "USB001.xml", capsDocument(false));
    writeFile(data / "ScanConfig" / "tav.xml", "<tavdata>\r\n<_USB001>12</_USB001></tavdata>");
    writeFile(data / "FaxConfig" / "tav.xml", "<tavdata>\r\n<_USB001>13</_USB001></tavdata>");
    ComPtr<IWexConfig_CALDER> wex;
    ASSERT_EQ(CoCreateInstance(CLSID_WexConfig, nullptr, CLSCTX_ALL, wex), S_OK);
    ComPtr<IFaxConfig_CALDER> fax;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRFaxConfig, nullptr, CLSCTX_ALL, fax), S_OK);

    // Held by another user: the task goes, the holder is recorded and the main program tells the user.
    EXPECT_EQ(wex->HandleScan2pcUserRegistration(L"USB001", INTERFACE_USB), S_OK);
    EXPECT_EQ(readFile(data / "ScanConfig" / "pcscan_leddevice_data.xml"),
              "<CurrentUser>\r\n<device userid=\"frank\" Port=\"USB001\" "
              "IsUSB=\"1\">frank</device>\r\n</CurrentUser>");
    // The options accepted, then refused: only the refusal deletes the fax task.
    EXPECT_EQ(fax->HandleFax2pcUserRegistration(L"USB001", INTERFACE_USB), S_OK);
    EXPECT_EQ(fax->HandleFax2pcUserRegistration(L"USB001", INTERFACE_USB), S_OK);
    plat::Process probe;
    ASSERT_TRUE(probe.start(LAUNCHPROBE_PROGRAM, {"end"}, {}));
    probe.wait();
    std::string text = waitForLines(log_, 4);
    std::multiset<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    EXPECT_EQ(lines, (std::multiset<std::string>{"Tandry.exe\t/SCAN2PC_DELETETASK=12",
                                                 "Calder.Application\t/dblscn",
                                                 "Tandry.exe\t/FAX2PC_DELETETASK=13", "launchprobe\tend"}));
    ::unsetenv("QVR_USB_BACKEND");
}
