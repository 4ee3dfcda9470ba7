// The built-in logic classes: the script error log and the order-supplies logic, with stand-in
// programs that record how they were started.
#include "LogScriptError.h"
#include "OrderSuppliesLC.h"
#include "WorkflowFixture.h"

#include "common/FileUtil.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

using QVR::ScriptError::LogScriptError;
using wftest::WorkflowTest;

namespace fs = std::filesystem;

namespace {

// The file's text.
std::string read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits up to five seconds for a file the stand-in writes when it ends.
bool waitFor(const fs::path& p)
{
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(p.string() + ".done"))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A stand-in program that writes its arguments, one a line, and its working folder.
fs::path standIn(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file)
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\npwd > \"$0.cwd\"\ntouch \"$0.done\"\n";
    ::chmod(file.c_str(), 0755);
    return file;
}

} // namespace

TEST_F(WorkflowTest, ScriptErrorsAreLogged)
{
    LogScriptError* log = LogScriptError::Instance();
    log->initLogicClass(ui);
    const fs::path data = plat::toUtf8(FileUtil::GetAllUsersFolder());
    fs::create_directories(data / "UIScripts" / "js");
    std::ofstream(data / "UIScripts" / "index.html") << "page";
    std::ofstream(data / "UIScripts" / "js" / "a.js") << "js";
    std::ofstream(data / "UIScripts" / "cred.xml") << "<secret/>";

    wchar_t result[64] = L"";
    EXPECT_EQ(ui->onExternalEvent(
                  L"log_script_error", L"http://127.0.0.1:5/t/main/js/a.js",
                  L"<error_message>x &lt; y is not defined</error_message><line_number>12</line_number>",
                  result),
              1);
    EXPECT_STREQ(result, L"FALSE");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              L"A error has occured. Wex may or may not work as intended.A log has been taken at the "
              L"following location:\n " +
                  plat::fromUtf8((data / "scriptLog").string()));
    EXPECT_EQ(boxes[0].type, 0x10u);

    plat::xml::ParseResult doc = plat::xml::parseFile(data / "scriptLog" / "Errors.xml");
    ASSERT_TRUE(doc);
    auto errors = plat::xml::selectAll(doc.doc.get(), "/Errors/error");
    ASSERT_EQ(errors.size(), 1u);
    auto text = [&](const char* path) {
        xmlNode* n = plat::xml::selectSingle(doc.doc.get(), path);
        return n ? plat::xml::textOf(n) : std::string("<missing>");
    };
    const std::string folder = text("/Errors/error[1]/error_folder");
    EXPECT_TRUE(std::regex_match(fs::path(folder).filename().string(), std::regex(R"(UIScripts(_\d\d){6})")))
        << folder;
    EXPECT_EQ(fs::path(folder).parent_path(), data / "scriptLog");
    EXPECT_EQ(text("/Errors/error[1]/error_description"), "x < y is not defined");
    EXPECT_EQ(text("/Errors/error[1]/error_line_num"), "12");
    EXPECT_EQ(text("/Errors/error[1]/error_file"), "a.js");
    // The pages are in the snapshot; the credentials are not.
    EXPECT_EQ(read(fs::path(folder) / "js" / "a.js"), "js");
    EXPECT_FALSE(fs::exists(fs::path(folder) / "cred.xml"));

    // A second error without its tags and without "/" appends one more record.
    ui->onExternalEvent(L"log_script_error", L"inline", L"", result);
    doc = plat::xml::parseFile(data / "scriptLog" / "Errors.xml");
    ASSERT_EQ(plat::xml::selectAll(doc.doc.get(), "/Errors/error").size(), 2u);
    EXPECT_EQ(text("/Errors/error[1]/error_file"), "a.js");
    EXPECT_EQ(text("/Errors/error[2]/error_file"), "inline");
    EXPECT_EQ(text("/Errors/error[2]/error_description"), "");

    // A log that is not well-formed is left alone; the box still comes.
    std::ofstream(data / "scriptLog" / "Errors.xml") << "<Errors>";
    boxes.clear();
    ui->onExternalEvent(L"log_script_error", L"x.js", L"", result);
    EXPECT_EQ(read(data / "scriptLog" / "Errors.xml"), "<Errors>");
    EXPECT_EQ(boxes.size(), 1u);
    log->unInitLogicClass();
    LogScriptError::DestroyInstance();
}

TEST(LogScriptErrorTest, SpecialCharactersAndSnapshotNames)
{
    LogScriptError* log = LogScriptError::Instance();
    struct Case {
        const wchar_t* event;
        const wchar_t* data;
        const wchar_t* answer;
    } cases[] = {
        {L"is_special_char", L"Abc 123 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", L"FALSE"},
        {L"is_special_char", L"\u00e9t\u00e9 \u65e5\u672c", L"FALSE"},
        {L"is_special_char", L"price 5\u20ac", L"TRUE"},
        {L"is_special_char", L"\u00a7", L"TRUE"},
        {L"is_special_char", nullptr, L"FALSE"},
        {L"is_special_char", L"", L"FALSE"},
    };
    for (const Case& c : cases) {
        wchar_t result[16] = L"";
        EXPECT_EQ(log->OnEvent(L"x", c.event, c.data, result), 1);
        EXPECT_STREQ(result, c.answer) << (c.data ? plat::toUtf8(c.data) : "null");
    }
    std::tm t{};
    t.tm_mon = 0;
    t.tm_mday = 9;
    t.tm_year = 126;
    t.tm_hour = 7;
    t.tm_min = 5;
    t.tm_sec = 3;
    EXPECT_EQ(LogScriptError::SnapshotName(t), L"UIScripts_01_09_26_07_05_03");
    LogScriptError::DestroyInstance();
}

// The order-supplies logic with a stand-in ordering tool, a stand-in link opener and an OEM
// description that enables the registered tool.
class OrderSuppliesTest : public WorkflowTest {
protected:
    void SetUp() override
    {
        WorkflowTest::SetUp();
        root = qvrtest::currentHome().root();
        opener = standIn(root / "bin" / "opener");
        OrderSuppliesLC::SetLinkOpener(opener);
        order = OrderSuppliesLC::Instance();
        order->initLogicClass(ui);
    }
    void TearDown() override
    {
        order->unInitLogicClass();
        OrderSuppliesLC::DestroyInstance();
        OrderSuppliesLC::SetLinkOpener({});
        ui->UseOemDescription(L"");
        ui->SetProgramFolder({});
        WorkflowTest::TearDown();
    }
    // The OEM description with the tool enabled and the default link given.
    void enable(const std::string& defaultLink)
    {
        std::string text =
            read(fs::path(plat::toUtf8(FileUtil::GetModuleFolder())) / ".." / "lib" / "oem_config.xml");
        ASSERT_FALSE(text.empty());
        text = std::regex_replace(text, std::regex(R"(name="qorder_enable" value="[^"]*")"),
                                  "name=\"qorder_enable\" value=\"Enable\"");
        text = std::regex_replace(text, std::regex(R"(name="order_supply_default_link" value="[^"]*")"),
                                  "name=\"order_supply_default_link\" value=\"" + defaultLink + "\"");
        std::ofstream(root / "oem_config.xml") << text;
        ui->UseOemDescription(plat::fromUtf8((root / "oem_config.xml").string()));
    }
    // Registers the tool's path for the model.
    void registerTool(const std::wstring& model, const std::wstring& path)
    {
        std::wstring maker;
        ui->GetOemProperty(L"oem.properties.name", maker);
        plat::RegKey key;
        ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\" + maker + L"\\" + model + L"\\QORDER"),
                  ERROR_SUCCESS);
        ASSERT_EQ(key.setString(L"Path", path, REG_SZ), ERROR_SUCCESS);
    }
    void select(bool usb, std::uint32_t status = 0, const std::string& ip = "10.0.0.9")
    {
        DeviceData d;
        d.uniqueid = 2;
        d.isusb = usb ? 1 : 0;
        d.portname = L"USB001";
        d.ipaddress = plat::fromUtf8(ip);
        d.fullmodelname = L"QVR T100 Full";
        d.status = status;
        ui->SetSelectedDevice(d);
    }
    int event(const wchar_t* data, wchar_t* result)
    {
        return ui->onExternalEvent(L"OrderSupplies", L"OpenOrderUrl", data, result);
    }

    fs::path root, opener;
    OrderSuppliesLC* order = nullptr;
};

TEST_F(OrderSuppliesTest, RegisteredToolGetsTheModelAndPort)
{
    enable("https://supplies.example/default");
    fs::path tool = standIn(root / "tools" / "order tool");
    registerTool(L"QVR T100 Full", plat::fromUtf8(tool.string()) + L"#part");
    select(true);
    wchar_t result[64] = L"";
    EXPECT_EQ(event(L"", result), 1);
    EXPECT_STREQ(result, L"true");
    ASSERT_TRUE(waitFor(tool));
    EXPECT_EQ(read(tool.string() + ".args"), "/m:\"QVR T100 Full\"\n/p:USB001\n");
    EXPECT_EQ(read(tool.string() + ".cwd"), tool.parent_path().string() + "\n");
    EXPECT_FALSE(fs::exists(opener.string() + ".done"));

    // A tool that is not a readable file is no tool: the default page opens instead.
    fs::remove(tool);
    select(true, 5);
    std::wcscpy(result, L"");
    EXPECT_EQ(event(L"", result), 1);
    ASSERT_TRUE(waitFor(opener));
    EXPECT_EQ(read(opener.string() + ".args"), "https://supplies.example/default\n");
}

TEST_F(OrderSuppliesTest, DefaultLinkMustBeAWebAddress)
{
    enable("javascript:alert(1)");
    select(false, 5);
    wchar_t result[64] = L"kept";
    EXPECT_EQ(event(L"", result), 0);
    EXPECT_STREQ(result, L"kept");
    EXPECT_FALSE(fs::exists(opener.string() + ".done"));
    // Other events are not this class's.
    EXPECT_EQ(ui->onExternalEvent(L"OrderSupplies", L"other", L"", result), 0);
}

TEST_F(OrderSuppliesTest, PageProgramFromTheProgramFolder)
{
    fs::path program = root / "program";
    ui->SetProgramFolder(program);
    std::wstring configured;
    ui->GetOemProperty(L"oem.paths.apppaths.properties.ordersupplies_exe_name", configured);
    ASSERT_FALSE(configured.empty());
    fs::path tool = standIn(program / plat::toUtf8(configured));
    fs::path other = standIn(program / "orderer");
    fs::path elsewhere = standIn(root / "elsewhere" / plat::toUtf8(configured));
    select(true);
    wchar_t result[64] = L"kept";
    // Empty data, as the configured function sends, starts the configured program for the device.
    EXPECT_EQ(event(L"", result), 1);
    EXPECT_STREQ(result, L"true");
    ASSERT_TRUE(waitFor(tool));
    EXPECT_EQ(read(tool.string() + ".args"), "/m:QVR T100 Full\n/p:USB001\n");
    fs::remove(tool.string() + ".done");
    std::wcscpy(result, L"kept");
    // Any other program, or the configured name outside the program folder, is not started.
    for (const std::wstring& named : {std::wstring(L"orderer"), std::wstring(L"/bin/sh"),
                                      plat::fromUtf8(elsewhere.string()), plat::fromUtf8(other.string())}) {
        EXPECT_EQ(event(named.c_str(), result), 0) << plat::toUtf8(named);
        EXPECT_STREQ(result, L"kept");
    }
    EXPECT_EQ(event(configured.c_str(), result), 1);
    EXPECT_STREQ(result, L"true");
    ASSERT_TRUE(waitFor(tool));
    EXPECT_EQ(read(tool.string() + ".args"), "/m:QVR T100 Full\n/p:USB001\n");
    EXPECT_EQ(read(tool.string() + ".cwd"), program.string() + "\n");
    EXPECT_FALSE(fs::exists(other.string() + ".done"));
    EXPECT_FALSE(fs::exists(elsewhere.string() + ".done"));
    // The configured program that does not start answers 0, not "true".
    fs::remove(tool);
    std::wcscpy(result, L"kept");
    EXPECT_EQ(event(configured.c_str(), result), 0);
    EXPECT_STREQ(result, L"kept");
}

// The shipped description names its switch by the word the reading knows, and its word leaves the
// ordering to the supplies program: a tool registered for the model is not the one started.
TEST_F(OrderSuppliesTest, ShippedSwitchSelectsTheSuppliesProgram)
{
    std::wstring word;
    ui->GetOemProperty(L"oem.properties.qorder_enable", word);
    EXPECT_EQ(word, L"Disable");
    fs::path program = root / "program";
    ui->SetProgramFolder(program);
    std::wstring configured;
    ui->GetOemProperty(L"oem.paths.apppaths.properties.ordersupplies_exe_name", configured);
    fs::path supplies = standIn(program / plat::toUtf8(configured));
    fs::path tool = standIn(root / "tools" / "order tool");
    registerTool(L"QVR T100 Full", plat::fromUtf8(tool.string()));
    select(true);
    wchar_t result[64] = L"";
    EXPECT_EQ(event(L"", result), 1);
    EXPECT_STREQ(result, L"true");
    ASSERT_TRUE(waitFor(supplies));
    EXPECT_FALSE(fs::exists(tool.string() + ".done"));
}

TEST_F(OrderSuppliesTest, DeviceOrderLink)
{
    enable("https://supplies.example/default");
    qvrtest::LoopbackAddress address;
    for (auto [link, opened] : {std::pair{"http://order.example/toner", "http://order.example/toner"},
                                std::pair{"javascript:alert(1)", "https://supplies.example/default"}}) {
        std::string sm = "<StatusMonitorInfo><URL><Link OEM=\"Ossin\">" + std::string(link) +
                         "</Link></URL></StatusMonitorInfo>";
        std::string xml =
            "<device model=\"QVR T100\"><http><path name=\"/Glintpad/sm.xml\" type=\"text/xml\">"
            "<answer status=\"200\" body=\"" +
            wftest::attr(sm) + "\"/></path></http></device>";
        devsim::Device device(devsim::parseDescription(xml, "."), devsim::Options::at(address.ip()));
        device.start();
        select(false, 0, address.ip());
        fs::remove(opener.string() + ".done");
        wchar_t result[64] = L"";
        EXPECT_EQ(event(L"", result), 1);
        ASSERT_TRUE(waitFor(opener));
        EXPECT_EQ(read(opener.string() + ".args"), std::string(opened) + "\n");
        device.stop();
        // The cached document is fetched again for the next device.
        fs::remove_all(fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "SM");
    }
}
