// The network settings page: the address checks with their messages, the wireless-setup entry of
// the page document, the wireless setup of network and USB devices and the reload after a change.
#include "settings/NetworkSettings.h"
#include "settings/WirelessSetupLauncher.h"

#include "UIManager.h"
#include "common/FileUtil.h"
#include "localization/Localize.h"
#include "localization/TranslatorFactory.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using QVR::DevSett::NetworkSettings;

namespace {

// Message boxes shown while it lives, answered with `answer`.
struct Boxes {
    struct Box {
        std::wstring text;
        unsigned type;
    };
    std::vector<Box> shown;
    int answer = UIManager::kIdOk;
    Boxes()
    {
        UIManager::Instance()->SetMessageBoxTestHook([this](const std::wstring& text, unsigned type) {
            shown.push_back({text, type});
            return answer;
        });
    }
    ~Boxes() { UIManager::Instance()->SetMessageBoxTestHook({}); }
};

// A translator from a small table; other texts have no translation.
class TableTranslator : public ITranslator {
public:
    static inline std::map<std::wstring, std::wstring> table;
    bool Translate(const std::wstring& text, std::wstring& out, int) override
    {
        auto it = table.find(text);
        if (it == table.end())
            return false;
        out = it->second;
        return true;
    }
    void Initialize(const std::wstring&) override {}
    void SetLocale(const std::wstring& locale) override { m_targetLocale = locale; }
};

// The localization manager in "fr" over the table while it lives.
struct French {
    explicit French(std::map<std::wstring, std::wstring> table)
    {
        std::filesystem::path shared =
            std::filesystem::path(plat::toUtf8(FileUtil::GetCommonAllUsersFolder())) / "Config.xml";
        std::filesystem::create_directories(shared.parent_path());
        std::ofstream(shared) << "<QVRConfig><section id=\"UI\"><Localize><locale>fr</locale>"
                                 "<translator type=\"xmlmap\"/></Localize></section></QVRConfig>";
        TableTranslator::table = std::move(table);
        TranslatorFactory::Register(L"xmlmap", [] { return std::make_unique<TableTranslator>(); });
        Localize::DestroyInstance();
    }
    ~French()
    {
        Localize::DestroyInstance();
        TranslatorFactory::Register(L"xmlmap", {});
        TableTranslator::table.clear();
    }
};

// Sends one event to the page; its result and answer.
std::pair<int, std::wstring> event(NetworkSettings& page, const wchar_t* name, const std::wstring& data)
{
    std::vector<wchar_t> answer(10240, 0);
    int r = page.OnEvent(L"NetworkSettings", name, data.c_str(), answer.data());
    return {r, answer.data()};
}

// A network device that serves the configuration document, selected while it lives.
struct Selected {
    DeviceData device;
    explicit Selected(bool usb = false, bool ipv6 = false)
    {
        device.uniqueid = 3;
        device.status = 2;
        device.isusb = usb ? 1 : 0;
        device.isqvrsupported = 1;
        device.isipv6 = ipv6 ? 1 : 0;
        device.ipaddress = L"127.0.0.9";
        device.ipv6absoluteaddr = L"fe80::1";
        device.printername = L"Desk printer";
        device.portname = L"USB001";
        device.devicetext = "serial 12";
        UIManager::Instance()->SetSelectedDevice(device);
    }
    ~Selected() { UIManager::Instance()->ClearSelectedDevice(); }
};

const wchar_t* const kBadStart =
    L"IP address starting with 0 are not valid.Please specify a value between 1 and 223.";
const wchar_t* const kSegment =
    L"The gateway is not on the same network segment that is defined by IP address and "
    L"subnet mask. Do you want to continue?";

TEST(NetworkSettings, AddressChecksStopAtTheFirstFailureWithItsMessage)
{
    struct Case {
        const char* what;
        std::wstring data;
        int button; // the answer to a question
        const wchar_t* reply;
        std::vector<std::wstring> messages;
        std::vector<unsigned> types;
    } cases[] = {
        {"address alone", L"<ipaddress>192.168.1.10</ipaddress>", 0, L"true", {}, {}},
        {"first number 0", L"<ipaddress>0.1.2.3</ipaddress>", 0, L"false", {kBadStart}, {0x30}},
        {"mask alone",
         L"<subnetmask>255.0.255.0</subnetmask>",
         0,
         L"false",
         {L"Invalid subnet mask"},
         {0x30}},
        {"network address of its mask",
         L"<ipaddress>192.168.1.127</ipaddress><subnetmask>255.255.255.128</subnetmask><gateway>192.168.1.1</"
         L"gateway>",
         0,
         L"false",
         {L"The combination of IP address and subnet mask is invalid.Please enter a valid combination of IP "
          L"address "
          L"and subnet mask."},
         {0x30}},
        {"gateway elsewhere, No",
         L"<ipaddress>192.168.1.5</ipaddress><subnetmask>255.255.255.0</subnetmask><gateway>10.0.0.1</"
         L"gateway>",
         UIManager::kIdNo,
         L"false",
         {kSegment},
         {0x34}},
        {"gateway elsewhere, Yes, empty DNS",
         L"<ipaddress>192.168.1.5</ipaddress><subnetmask>255.255.255.0</subnetmask><gateway>10.0.0.1</"
         L"gateway>"
         L"<primarydnsserver></primarydnsserver><secondarydnsserver></secondarydnsserver>",
         UIManager::kIdYes,
         L"true",
         {kSegment},
         {0x34}},
        {"empty gateway",
         L"<gateway></gateway>",
         0,
         L"false",
         {L"The Gateway address must consist of 4 numbers from 0 to 255,separated by periods."},
         {0x30}},
        {"empty Wi-Fi address",
         L"<wifiipaddress></wifiipaddress>",
         0,
         L"false",
         {L"The Wifi IP address must consist of 4 numbers from 0 to 255,separated by periods."},
         {0x30}},
        {"loopback DNS",
         L"<secondarydnsserver>127.0.0.1</secondarydnsserver>",
         0,
         L"false",
         {L"Secondary DNS Server addresses starting with 127 are not valid because they are reserved for "
          L"loopback "
          L"addresses.Please specify some other valid value between 1 and 223."},
         {0x30}},
        {"no tags", L"", 0, L"true", {}, {}},
    };
    NetworkSettings page;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Boxes boxes;
        boxes.answer = c.button;
        auto [result, reply] = event(page, L"IPVALIDATE", c.data);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(result, std::wstring(c.reply) == L"true" ? 1 : 0);
        std::vector<std::wstring> texts;
        std::vector<unsigned> types;
        for (const auto& b : boxes.shown) {
            texts.push_back(b.text);
            types.push_back(b.type);
        }
        EXPECT_EQ(texts, c.messages);
        EXPECT_EQ(types, c.types);
    }
    EXPECT_EQ(page.GetIPSettings().gateway, L"10.0.0.1");
}

// The key texts on either side of a typed number are translated apart; the number stays.
TEST(NetworkSettings, MessagesAreTranslatedBetweenTheirSeparators)
{
    French french({{L"IP address starting with", L"L'adresse commençant par"},
                   {L"are not valid.Please specify a value between 1 and 223.", L"n'est pas valable."}});
    NetworkSettings page;
    Boxes boxes;
    event(page, L"IPVALIDATE", L"<ipaddress>0.1.2.3</ipaddress>");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"L'adresse commençant par 0 n'est pas valable.");
    std::wstring whole = std::wstring(300, L'x');
    std::wstring kept = whole;
    TableTranslator::table[whole] = std::wstring(255, L'y'); // too long to be used
    NetworkSettings::LocalizeMessage(kept);
    EXPECT_EQ(kept, whole);
}

// The file's text.
std::string read(const std::wstring& path)
{
    std::ifstream in(plat::toUtf8(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(NetworkSettings, WirelessSetupStaysOnlyWhereTheDeviceOffersIt)
{
    struct Case {
        bool usb;
        const wchar_t* attribute; // empty: none
        bool kept;
        const wchar_t* path;
    } cases[] = {
        {false, L"USBOnly=\"TRUE\"", false, L""},
        {false, L"USBOnly=\"True\"", false, L""},
        {false, L"USBOnly=\"False\"", false, L""},
        {false, L"USBOnly=\"FALSE\"", true, L"/wlan/setup.htm"},
        {false, L"usbonly=\"false\"", true, L"/wlan/setup.htm"},
        {false, L"", true, L""},
        {true, L"USBOnly=\"TRUE\"", true, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::toUtf8(std::wstring(c.usb ? L"usb " : L"net ") + c.attribute));
        Selected selected(c.usb);
        NetworkSettings page;
        page.initLogicClass(UIManager::Instance());
        page.OnEvent(L"NetworkSettings", L"PAGE_LOAD", L"", nullptr); // an earlier path goes
        const std::wstring document =
            L"<root><QVRInfo><Network><TCPIP><IPAddress CURRENT=\"1.2.3.4\"/></TCPIP><WirelessSetting " +
            std::wstring(c.attribute) +
            L"><AirlumeSettings URL=\"/wlan/setup.htm\"/></WirelessSetting></Network></QVRInfo></root>";
        auto [result, reply] = event(page, L"PAGE_LOAD", document);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(reply, FileUtil::GetAllUsersFolder() + L"/UIScripts/NetworkSettings.xml");
        const std::string saved = read(reply);
        EXPECT_NE(saved.find("<IPAddress"), std::string::npos);
        EXPECT_EQ(saved.find("WirelessSetting") != std::string::npos, c.kept);
        EXPECT_EQ(page.GetWirelessPath(), c.path);
    }
}

TEST(NetworkSettings, ADocumentWithoutTheSectionNeverShowsTheLastDevicesPage)
{
    Selected selected;
    NetworkSettings page;
    page.initLogicClass(UIManager::Instance());
    auto [first, path] =
        event(page, L"PAGE_LOAD",
              L"<root><QVRInfo><Network><TCPIP><IPAddress CURRENT=\"1.2.3.4\"/></TCPIP>"
              L"<WirelessSetting><AirlumeSettings URL=\"/wlan/setup.htm\"/></WirelessSetting>"
              L"</Network></QVRInfo></root>");
    ASSERT_EQ(first, 1);
    ASSERT_NE(read(path).find("1.2.3.4"), std::string::npos);
    auto [result, reply] = event(page, L"PAGE_LOAD", L"<root><QVRInfo><Machine/></QVRInfo></root>");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(reply, L"");
    EXPECT_FALSE(std::filesystem::exists(plat::toUtf8(path)));
    EXPECT_EQ(page.GetWirelessPath(), L"");
}

TEST(NetworkSettings, WirelessPageOfANetworkDeviceStaysOnItsHost)
{
    struct Case {
        bool ipv6;
        const wchar_t* url;
        const wchar_t* opened;
    } cases[] = {
        {false, L"/wlan/setup.htm", L"http://127.0.0.9/wlan/setup.htm"},
        {true, L"/wlan/setup.htm", L"http://[fe80::1]/wlan/setup.htm"},
        {false, L"", L"http://127.0.0.9"},
        {false, L"@127.0.0.10/x.htm", L"http://127.0.0.9"},
        {false, L"//127.0.0.10/x.htm", L"http://127.0.0.9"},
        {false, L":8080@127.0.0.10/x", L"http://127.0.0.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.url));
        Selected selected(false, c.ipv6);
        NetworkSettings page;
        page.initLogicClass(UIManager::Instance());
        event(page, L"PAGE_LOAD",
              L"<root><QVRInfo><Network><WirelessSetting USBOnly=\"FALSE\"><AirlumeSettings URL=\"" +
                  std::wstring(c.url) + L"\"/></WirelessSetting></Network></QVRInfo></root>");
        std::vector<std::wstring> opened;
        WirelessSetupLauncher::SetOpenUrlTestHook([&](const std::wstring& a) {
            opened.push_back(a);
            return true;
        });
        Boxes boxes;
        auto [result, reply] = event(page, L"LAUNCH_WIRELESS", L"");
        WirelessSetupLauncher::SetOpenUrlTestHook({});
        EXPECT_EQ(result, 1);
        EXPECT_EQ(opened, std::vector<std::wstring>{c.opened});
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(UIManager::Instance()->IsModalDlgShown(), 0);
    }
}

TEST(NetworkSettings, ABrowserThatDoesNotStartIsExplained)
{
    Selected selected;
    WirelessSetupLauncher::SetOpenUrlTestHook([](const std::wstring&) { return false; });
    Boxes boxes;
    WirelessSetupLauncher launcher(selected.device);
    EXPECT_FALSE(launcher.OpenUrl(L"http://127.0.0.9"));
    WirelessSetupLauncher::SetOpenUrlTestHook({});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              L"Unable to launch application.        \nPlease install the application properly.");
    EXPECT_EQ(boxes.shown[0].type, 0x30u);
}

// The key the OEM description names for the wireless setup.
std::wstring wspKey()
{
    std::wstring key;
    UIManager::Instance()->GetOemProperty(L"oem.paths.registry.properties.wsp", key);
    return key;
}

// Writes the string values into the key below the root.
void writeKey(HKEY root, const std::map<std::wstring, std::wstring>& values)
{
    HKEY key = nullptr;
    ASSERT_EQ(plat::regCreateKey(root, wspKey(), KEY_WRITE, &key), ERROR_SUCCESS);
    for (const auto& [name, value] : values)
        plat::regSetValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    plat::regCloseKey(key);
}

// The calls the stand-in library recorded.
std::vector<std::string> calls(const std::filesystem::path& file)
{
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(NetworkSettings, UsbWirelessSetupRunsTheLibraryOfTheMachineKey)
{
    ASSERT_FALSE(wspKey().empty());
    const auto record = std::filesystem::temp_directory_path() / "wsp-calls.txt";
    ::setenv("QVR_WSP_RECORD", record.c_str(), 1);
    struct Case {
        const char* what;
        std::map<std::wstring, std::wstring> values;
        const char* result;
        std::vector<std::string> calls;
        bool message;
    } cases[] = {
        {"both exports",
         {{L"DLL", plat::fromUtf8(WSP_BOTH)},
          {L"Param_dir", L"/opt/wsp"},
          {L"Param_MFG", L"Calder"},
          {L"Param_MDL", L"T1"},
          {L"Param_Lang", L"fr"}},
         "0",
         {"WSP_StartEx|/opt/wsp|Calder|T1|Desk printer|USB001|serial 12|0"},
         false},
        {"plain export, cancelled",
         {{L"DLL", plat::fromUtf8(WSP_PLAIN)}, {L"Param_Lang", L"fr"}},
         "1223",
         {"WSP_Start||||fr|0"},
         false},
        {"extended export fails",
         {{L"DLL", plat::fromUtf8(WSP_EX)}},
         "5",
         {"WSP_StartEx||||Desk printer|USB001|serial 12|0"},
         true},
        {"relative library path", {{L"DLL", L"libqvrwsp_both.so"}}, "0", {}, true},
        {"no library", {{L"Param_dir", L"/opt/wsp"}}, "0", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(record);
        {
            HKEY root = HKEY_LOCAL_MACHINE;
            plat::regDeleteTree(root, wspKey());
        }
        writeKey(HKEY_LOCAL_MACHINE, c.values);
        ::setenv("QVR_WSP_RESULT", c.result, 1);
        Selected selected(true);
        NetworkSettings page;
        page.initLogicClass(UIManager::Instance());
        Boxes boxes;
        auto [result, reply] = event(page, L"LAUNCH_WIRELESS", L"");
        EXPECT_EQ(result, 1);
        EXPECT_EQ(calls(record), c.calls);
        ASSERT_EQ(boxes.shown.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(boxes.shown[0].text,
                      L"Unable to launch the applicaton.Please install the application properly");
        }
    }
    ::unsetenv("QVR_WSP_RESULT");
    ::unsetenv("QVR_WSP_RECORD");
}

// A per-user key of the same path names no library that is run.
TEST(NetworkSettings, UsbWirelessSetupIgnoresAPerUserKey)
{
    plat::regDeleteTree(HKEY_LOCAL_MACHINE, wspKey());
    writeKey(HKEY_CURRENT_USER, {{L"DLL", plat::fromUtf8(WSP_BOTH)}});
    Selected selected(true);
    WirelessSetupLauncher launcher(selected.device);
    EXPECT_FALSE(launcher.ReadLaunchParameters());
    EXPECT_TRUE(launcher.LibraryPath().empty());
}

TEST(NetworkSettings, ReloadAfterASaveWaitsForASleepingDevice)
{
    qvrtest::ScopedFakeClock clock;
    Selected selected(true); // a USB device answers at once and is reloaded
    NetworkSettings page;
    page.initLogicClass(UIManager::Instance());
    auto [result, reply] = event(page, L"GET_SETTINGS", L"SLEEP");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(reply, L"TRUE");
    EXPECT_TRUE(clock->sleeps().empty()); // no wait for a USB device
    auto [r2, reply2] = event(page, L"SHOW_PROGRESS", L"anything");
    EXPECT_EQ(r2, 1);
    EXPECT_EQ(reply2, L"");
}

// A network device is asked whether it still answers at its address after the wait that "sleep"
// asks for; one that no longer answers is reported, the device list rebuilt and nothing reloaded.
TEST(NetworkSettings, ReloadAfterASaveAsksTheNetworkDeviceFirst)
{
    qvrtest::LoopbackAddress addr; // nothing answers there
    Selected selected;
    selected.device.ipaddress = plat::fromUtf8(addr.ip());
    UIManager::Instance()->SetSelectedDevice(selected.device);
    NetworkSettings page;
    page.initLogicClass(UIManager::Instance());
    Boxes boxes;
    qvrtest::ScopedFakeClock clock;
    auto [result, reply] = event(page, L"GET_SETTINGS", L"Sleep");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(reply, L"");
    ASSERT_FALSE(clock->sleeps().empty());
    EXPECT_EQ(clock->sleeps().front(), 5000u); // the wait comes before the question
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              L"Change in network settings affected device communication.\nApplication is "
              L"unable to communicate with device !");
}

} // namespace
