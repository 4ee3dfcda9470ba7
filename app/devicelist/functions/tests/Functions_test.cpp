// The direct functions: their configuration, the scan argument, and the launches of the scan, PC-fax,
// colour-manager and live-update programs against the stand-in program and library.
#include "devicelist/DeviceList.h"
#include "devicelist/ScanLaunch.h"
#include "devicelist/Updrun.h"

#include "FreshList.h"
#include "SourcesFixture.h"
#include "UIManager.h"
#include "devicelist/QVRUsbDeviceInfo.h"
#include "launchprobe/control.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "updrun/control.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using launchprobetest::LaunchLog;

namespace {

// A property element of the OEM description.
std::string property(const std::string& name, const std::string& value)
{
    return "<property name=\"" + name + "\" value=\"" + value + "\"/>";
}

// A text element of the OEM description.
std::string text(const std::string& name, const std::string& value)
{
    return "<string type=\"single\" name=\"" + name + "\" value=\"" + value + "\"/>";
}

// A fresh device list and configuration, the Program Files folder in the test's home, an OEM
// description naming both scan programs, and message boxes answered by the test.
struct Launcher {
    explicit Launcher(const std::string& sections = "", const std::string& useLumora = "yes",
                      const std::string& huel = "Enable")
        : fresh(sections), programFiles(qvrtest::currentHome().root() / "programs")
    {
        fs::remove_all(programFiles);
        fs::create_directories(programFiles);
        ::setenv("QVR_PROGRAM_FILES_DIR", programFiles.c_str(), 1);
        const fs::path file = qvrtest::currentHome().root() / "oem.xml";
        std::ofstream(file) << "<oem><properties>" << property("use_lumora", useLumora)
                            << property("product_name", "Calder Wexley") << property("huel_enable", huel)
                            << "</properties><strings>" << text("ufname_lumo", "Lumora Scan")
                            << text("ufname_huel", "Huel Colour") << "</strings>"
                            << "<paths><apppaths><properties>"
                            << property("lumora_installdir", "\\Calder\\Lumora")
                            << property("lumora_exename", "Lumora.exe")
                            << property("halvory_installdir", "\\Calder\\Halvory")
                            << property("halvory_exename", "Halvory.exe") << "</properties></apppaths>"
                            << "<registry><properties>"
                            << property("halvory_key_dir", "Software\\Calder\\Halvory")
                            << property("halvory_key_val", "Product")
                            << "</properties></registry></paths></oem>";
        ui->UseOemDescription(plat::fromUtf8(file.string()));
        ui->SetProgramFolder(QVR_LIBRARY_DIR);
        ui->SetMessageBoxTestHook([this](const std::wstring& text, unsigned type) {
            boxes.push_back(text);
            types.push_back(type);
            return 1;
        });
        Updrun::DestroyInstance();
    }
    ~Launcher()
    {
        Updrun::DestroyInstance();
        ui->SetMessageBoxTestHook({});
        ui->SetProgramFolder({});
        ui->UseOemDescription(L"");
        ::unsetenv("QVR_PROGRAM_FILES_DIR");
    }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    fs::path lumora() const { return programFiles / "Calder" / "Lumora" / "Lumora.exe"; }
    fs::path halvory() const { return programFiles / "Calder" / "Halvory" / "Halvory.exe"; }
    // Makes the entry the selected device.
    void select(const PrinterInfo& entry) { DeviceList::CreateInstance()->AssignSelectedPrinter(entry); }
    // The full model name the OEM description gives.
    std::wstring product(const std::wstring& model, const std::wstring& mfg)
    {
        std::wstring full;
        ui->GetFullModelName(model, full, mfg);
        return full;
    }

    UIManager* ui = UIManager::Instance();
    FreshList fresh;
    LaunchLog log;
    fs::path programFiles;
    std::vector<std::wstring> boxes;
    std::vector<unsigned> types;
};

PrinterInfo usbDevice(const wchar_t* mfg, const wchar_t* model, const wchar_t* deviceId = L"")
{
    PrinterInfo p;
    p.uniqueid = 7;
    p.isusb = 1;
    p.portname = L"USB001";
    p.manufacturer = mfg;
    p.modelname = model;
    p.deviceid = deviceId;
    return p;
}

PrinterInfo networkDevice(const wchar_t* ip, const wchar_t* mfg, const wchar_t* model,
                          const wchar_t* deviceId = L"")
{
    PrinterInfo p = usbDevice(mfg, model, deviceId);
    p.isusb = 0;
    p.portname.clear();
    p.ipaddress = ip;
    return p;
}

std::string utf8(const std::wstring& text)
{
    return plat::toUtf8(text);
}

// The registry value of the Halvory product; empty when it is not there.
std::wstring halvoryProduct()
{
    HKEY key = nullptr;
    if (plat::regOpenKey(HKEY_CURRENT_USER, L"Software\\Calder\\Halvory", KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::vector<BYTE> data;
    DWORD type = 0;
    std::wstring text;
    if (plat::regQueryValue(key, L"Product", &type, data) == ERROR_SUCCESS && type == REG_SZ)
        text.assign(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    plat::regCloseKey(key);
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

} // namespace

TEST(DirectFunctions, RecordsInOrderAndActionsByUpperCasedId)
{
    const std::string fn = "<function id=\"rador\" name=\"rador\" icon=\"fax.png\" desc=\"PC fax\">"
                           "<actions><actioninfo><action type=\"RADor\"/></actioninfo></actions></function>"
                           "<!-- between -->"
                           "<function id=\"Other\" name=\"other\"><actions><actioninfo><action type=\"X\"/>"
                           "</actioninfo></actions></function>"
                           "<function id=\"huel\" name=\"huel\" icon=\"h.png\"><actions><actioninfo>"
                           "<action type=\"A\"/></actioninfo><actioninfo><action type=\"B\"/></actioninfo>"
                           "</actions></function>";
    FreshList fresh(uiSection("<directfunctions>" + fn + "</directfunctions>"));
    DeviceList* list = DeviceList::CreateInstance();
    EXPECT_TRUE(list->GetDirectFunctionsActionInfo());
    std::vector<DirectFunction> records = list->GetDirectFunctions();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].id, L"rador");
    EXPECT_EQ(records[0].icon, L"fax.png");
    EXPECT_EQ(records[0].desc, L"PC fax");
    EXPECT_EQ(records[1].name, L"other");
    EXPECT_EQ(records[1].icon, L"");
    EXPECT_EQ(records[2].id, L"huel");
    EXPECT_EQ(list->GetDirectFunctionActions(1).GetItems().size(), 1u);
    EXPECT_EQ(list->GetDirectFunctionActions(3).GetItems().size(), 2u);
    for (int kind : {0, 2, 4})
        EXPECT_TRUE(list->GetDirectFunctionActions(kind).GetItems().empty()) << kind;
}

TEST(DirectFunctions, MissingOrDamagedConfigurationGivesNothing)
{
    for (const char* sections : {"", "<section id=\"UI\"><directfunctions><function id=\"pylo\">"
                                     "</directfunctions></section>"}) {
        FreshList fresh(sections);
        DeviceList* list = DeviceList::CreateInstance();
        EXPECT_TRUE(list->GetDirectFunctionsActionInfo());
        EXPECT_TRUE(list->GetDirectFunctions().empty());
    }
}

TEST(ScanLaunch, ModeFieldIsTheFirstPartHoldingMode)
{
    struct Case {
        const wchar_t *id, *mode;
    } cases[] = {{L"MFG:Calder;CMD:PCL;MODE:PCL,PS;MDL:QX;", L"MODE:PCL,PS"},
                 {L"MFG:Calder;MDL:QX", L""},
                 {L"XMODE:1;MODE:2", L"XMODE:1"},
                 {L"MODE:", L"MODE:"},
                 {L"", L""}};
    for (const Case& c : cases)
        EXPECT_EQ(ScanLaunch::GetModeField(c.id), c.mode) << utf8(c.id);
}

TEST(ScanLaunch, ArgumentForUsbAndNetworkWithDeviceTextKeptInItsField)
{
    struct Case {
        int kind;
        PrinterInfo entry;
        const wchar_t* argument;
    } cases[] = {
        {ScanLaunch::kLumora, usbDevice(L"Calder", L"QX 10", L"MFG:Calder;MODE:PCL,PS;"),
         L"/QVR\"ConnectionType:0;DeviceSelect:2;MDL:QX 10;MFG:Calder;ProductName:P;DeviceID:MODE:PCL,PS\""},
        {ScanLaunch::kLumora, usbDevice(L"Calder", L"QX 10", L"MFG:Calder;"),
         L"/QVR\"ConnectionType:0;DeviceSelect:2;MDL:QX 10;MFG:Calder;ProductName:P;DeviceID:\""},
        {ScanLaunch::kHalvory, usbDevice(L"Calder", L"QX 10", L"MODE:PCL"),
         L"/QVR\"ConnectionType:0;DeviceSelect:2;MDL:QX 10;MFG:Calder;ProductName:P\""},
        {ScanLaunch::kLumora, networkDevice(L"10.0.0.5", L"Calder", L"QX 20", L"MODE:PS"),
         L"/QVR\"ConnectionType:1;Address:10.0.0.5;DeviceSelect:0;MDL:QX 20;MFG:Calder;ProductName:P;"
         L"DeviceID:MODE:PS\""},
        {ScanLaunch::kHalvory, networkDevice(L"10.0.0.5", L"Calder", L"QX 20"),
         L"/QVR\"ConnectionType:1;Address:10.0.0.5;DeviceSelect:0;MDL:QX 20;MFG:Calder;ProductName:P\""},
        // A device's quote or separator cannot end the argument or add a field.
        {ScanLaunch::kLumora, usbDevice(L"Cal\"der", L"QX;Address:1.2.3.4", L"MODE:PS\";X:1"),
         L"/QVR\"ConnectionType:0;DeviceSelect:2;MDL:QXAddress:1.2.3.4;MFG:Calder;ProductName:P;"
         L"DeviceID:MODE:PS\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanLaunch::BuildArgument(c.kind, c.entry, L"P"), c.argument) << utf8(c.argument);
    EXPECT_EQ(ScanLaunch::FieldText(L"a\"b;c\td\x7F"
                                    L"e"),
              L"abcde");
}

TEST(ScanLaunch, LumoraWhenExactlyYesAndInstalled)
{
    struct Case {
        const char* use;
        bool lumoraInstalled;
        const char* program;
    } cases[] = {{"yes", true, "Lumora.exe"}, {"Yes", true, "Halvory.exe"}, {"yes", false, "Halvory.exe"}};
    for (const Case& c : cases) {
        Launcher l("", c.use);
        if (c.lumoraInstalled)
            LaunchLog::install(l.lumora());
        LaunchLog::install(l.halvory());
        l.select(usbDevice(L"Calder", L"QX 10", L"MFG:Calder;MODE:PCL;"));
        EXPECT_EQ(DeviceList::CreateInstance()->LaunchScanApplication(), 1) << c.use;
        std::vector<launchprobetest::Start> starts = l.log.waitFor(1);
        ASSERT_EQ(starts.size(), 1u) << c.use;
        EXPECT_EQ(starts[0].program, c.program);
        const std::wstring product = l.product(L"Calder QX 10", L"Calder");
        const std::wstring expected =
            L"/QVR\"ConnectionType:0;DeviceSelect:2;MDL:QX 10;MFG:Calder;ProductName:" + product +
            (starts[0].program == "Lumora.exe" ? L";DeviceID:MODE:PCL\"" : L"\"");
        EXPECT_EQ(starts[0].args, std::vector<std::string>{utf8(expected)});
        EXPECT_TRUE(l.boxes.empty());
    }
}

TEST(ScanLaunch, HalvoryGetsTheProductOnlyInAnExistingKey)
{
    Launcher l("", "no");
    LaunchLog::install(l.halvory());
    l.select(networkDevice(L"10.0.0.9", L"Calder", L"Calder QX 30"));
    EXPECT_EQ(DeviceList::CreateInstance()->LaunchScanApplication(), 1);
    EXPECT_EQ(halvoryProduct(), L""); // the key is never created
    HKEY key = nullptr;
    ASSERT_EQ(plat::regCreateKey(HKEY_CURRENT_USER, L"Software\\Calder\\Halvory", KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    plat::regCloseKey(key);
    EXPECT_EQ(DeviceList::CreateInstance()->LaunchScanApplication(), 1);
    const std::wstring product = l.product(L"Calder QX 30", L"Calder");
    EXPECT_EQ(halvoryProduct(), product);
    std::vector<launchprobetest::Start> starts = l.log.waitFor(2);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].args, std::vector<std::string>{utf8(L"/QVR\"ConnectionType:1;Address:10.0.0.9;"
                                                            L"DeviceSelect:0;MDL:Calder QX 30;MFG:Calder;"
                                                            L"ProductName:" +
                                                            product + L"\"")});
}

TEST(ScanLaunch, MissingProgramsAndShortModelNames)
{
    {
        Launcher l("", "no");
        l.select(usbDevice(L"Calder", L"QX 10"));
        EXPECT_EQ(DeviceList::CreateInstance()->LaunchScanApplication(), 0);
        EXPECT_EQ(l.boxes, std::vector<std::wstring>{L"Scan application supported by Calder Wexley is not "
                                                     L"installed. Please install scan application."});
        EXPECT_EQ(l.types, std::vector<unsigned>{0x30});
        // The Lumora program missing at its own path shows nothing.
        EXPECT_EQ(
            DeviceList::CreateInstance()->RunScanApplication(ScanLaunch::kLumora, L"/nonexistent/Lumora.exe"),
            0);
        EXPECT_EQ(l.boxes.size(), 1u);
    }
    for (const wchar_t* model : {L"", L"QX"}) {
        Launcher l("", "no");
        LaunchLog::install(l.halvory());
        l.select(usbDevice(L"Calder", model));
        EXPECT_EQ(DeviceList::CreateInstance()->LaunchScanApplication(), 0);
        EXPECT_TRUE(l.boxes.empty());
        EXPECT_TRUE(l.log.read().empty());
    }
    {
        // A file that cannot be run: the failure message names the program.
        Launcher l("", "yes");
        fs::create_directories(l.lumora().parent_path());
        std::ofstream(l.lumora()) << "not a program";
        fs::permissions(l.lumora(), fs::perms::owner_all);
        l.select(usbDevice(L"Calder", L"QX 10"));
        EXPECT_EQ(DeviceList::CreateInstance()->LaunchScanApplication(), 0);
        EXPECT_EQ(l.boxes, std::vector<std::wstring>{L"Unable to launch the Lumora Scan application"});
    }
}

TEST(PcFax, ActionsDecideAndFailureTellsTheUser)
{
    const std::string fax = "<function id=\"RADOR\" name=\"rador\"><actions><actioninfo>"
                            "<action type=\"NoSuchAction\"/></actioninfo></actions></function>";
    Launcher l(uiSection("<directfunctions>" + fax + "</directfunctions>"));
    DeviceList* list = DeviceList::CreateInstance();
    list->GetDirectFunctionsActionInfo();
    EXPECT_EQ(list->LaunchFaxApplication(), 0);
    EXPECT_EQ(l.boxes, std::vector<std::wstring>{L"Fax application supported by Wexley is not installed. "
                                                 L"Please install Fax application."});
    EXPECT_TRUE(list->LaunchPyloFunction()); // an empty list succeeds, silently
    EXPECT_EQ(l.boxes.size(), 1u);
}

// The program's configuration gives PC fax its launch, which cannot start without the fax user
// interface; with no PC-fax function configured nothing starts either: both tell the user.
TEST(PcFax, TheProgramsLaunchOrNoneTellsTheUserWhatIsMissing)
{
    std::ifstream in(QVR_PROGRAM_CONFIG);
    const std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t begin = config.find("<directfunctions>");
    const std::size_t end = config.find("</directfunctions>");
    ASSERT_TRUE(begin != std::string::npos && end != std::string::npos) << "no direct functions configured";
    const std::string configured = config.substr(begin, end + 18 - begin);
    EXPECT_NE(configured.find("<action type=\"RADor\"/>"), std::string::npos) << configured;
    for (const std::string& functions : {configured, std::string("<directfunctions/>")}) {
        SCOPED_TRACE(functions);
        Launcher l(uiSection(functions));
        DeviceList* list = DeviceList::CreateInstance();
        list->GetDirectFunctionsActionInfo();
        EXPECT_EQ(list->LaunchFaxApplication(), 0);
        EXPECT_EQ(l.boxes, std::vector<std::wstring>{L"Fax application supported by Wexley is not installed. "
                                                     L"Please install Fax application."});
    }
}

TEST(PcFax, StartedProgramSucceedsWithoutMessage)
{
    const fs::path fax = qvrtest::currentHome().root() / "programs" / "Fax" / "Fax.exe";
    const std::string fn =
        "<function id=\"Rador\" name=\"rador\"><actions><actioninfo><action type=\"ShellExecute\">"
        "<path>" +
        fax.parent_path().string() +
        "</path><commandline>Fax.exe /pcfax</commandline>"
        "</action></actioninfo></actions></function>"
        "<function id=\"pylo\" name=\"pylo\"><actions><actioninfo><action type=\"ShellExecute\">"
        "<path>" +
        fax.parent_path().string() +
        "</path><commandline>Fax.exe /web</commandline>"
        "</action></actioninfo></actions></function>";
    Launcher l(uiSection("<directfunctions>" + fn + "</directfunctions>"));
    LaunchLog::install(fax);
    DeviceList* list = DeviceList::CreateInstance();
    list->GetDirectFunctionsActionInfo();
    EXPECT_EQ(list->LaunchFaxApplication(), 1);
    EXPECT_TRUE(list->LaunchPyloFunction());
    std::vector<launchprobetest::Start> starts = l.log.waitFor(2);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_TRUE(l.boxes.empty());
}

TEST(ColourManager, StatusesAndTheirMessages)
{
    const std::wstring notInstalled =
        L"Huel Colour is not installed. Please download it\u00A0from website and install it";
    const std::wstring cannotSupport = L"Your version of Huel Colour cannot support Calder Wexley. Please "
                                       L"download it from website and install latest one.";
    const std::wstring disconnected = L"Huel Colour  cannot be launched as the device is disconnected.";
    const std::wstring unable = L"Unable to launch Huel Colour application.";
    struct Case {
        int status, result;
        std::wstring box;
    } cases[] = {{1, 1, L""},           {2, 0, notInstalled}, {3, 1, L""},
                 {4, 0, cannotSupport}, {5, 0, disconnected}, {7, 0, unable}};
    for (const Case& c : cases) {
        Launcher l;
        updruntest::UpdrunState state;
        state.setStatus(c.status);
        PrinterInfo device = networkDevice(L"10.0.0.8", L"Calder", L"QX 40");
        device.caps.bishuel = 1;
        l.select(device);
        EXPECT_EQ(DeviceList::CreateInstance()->LaunchHuelApplication(), c.result) << c.status;
        EXPECT_EQ(l.boxes, c.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.box})
            << c.status;
        EXPECT_EQ(state.callLog(), "Execute\t2\t2\t10.0.0.8\t" + std::to_string(c.status) + "\n");
    }
}

TEST(ColourManager, SpoolerPrinterByNameUsbNotPassedOnShortModelSilent)
{
    {
        Launcher l;
        updruntest::UpdrunState state;
        PrinterInfo spooler = usbDevice(L"Calder", L"QX 40");
        spooler.bisfromspooler = 1;
        spooler.printername = L"Calder QX 40";
        spooler.caps.bishuel = 1;
        l.select(spooler);
        EXPECT_EQ(DeviceList::CreateInstance()->LaunchHuelApplication(), 1);
        EXPECT_EQ(state.callLog(), "Execute\t0\t1\tCalder QX 40\t1\n");

        PrinterInfo usb = usbDevice(L"Calder", L"QX 40");
        usb.caps.bishuel = 1;
        l.select(usb);
        EXPECT_EQ(DeviceList::CreateInstance()->LaunchHuelApplication(), 0);
        EXPECT_EQ(l.boxes, std::vector<std::wstring>{L"Unable to launch Huel Colour application."});

        PrinterInfo shortName = networkDevice(L"10.0.0.8", L"Calder", L"QX");
        shortName.caps.bishuel = 1;
        l.select(shortName);
        EXPECT_EQ(DeviceList::CreateInstance()->LaunchHuelApplication(), 1);
        EXPECT_EQ(l.boxes.size(), 1u);
        EXPECT_EQ(state.callLog(), "Execute\t0\t1\tCalder QX 40\t1\n");
    }
    {
        // The library is never loaded while the OEM description disables it.
        Launcher l("", "yes", "Disable");
        updruntest::UpdrunState state;
        PrinterInfo device = networkDevice(L"10.0.0.8", L"Calder", L"QX 40");
        device.caps.bishuel = 1;
        l.select(device);
        EXPECT_FALSE(Updrun::Instance()->IsEnabled());
        EXPECT_EQ(DeviceList::CreateInstance()->LaunchHuelApplication(), 0);
        EXPECT_EQ(state.callLog(), "");
    }
}

TEST(RecoveryMode, StartsTheLiveUpdateProgramOnce)
{
    Launcher l;
    DeviceList* list = DeviceList::CreateInstance();
    EXPECT_EQ(list->CheckRecoveryMode(L"MFG:Calder;STATUS:RECOVERY;"), 0); // not installed
    LaunchLog::install(l.programFiles / "VeltorPrinterLiveUpdateInstaller" / "Tolvex.exe");
    EXPECT_EQ(list->CheckRecoveryMode(L"MFG:Calder;STATUS:IDLE;"), 0);
    EXPECT_EQ(list->CheckRecoveryMode(L"MFG:Calder;status:recover;"), 0);
    EXPECT_EQ(list->CheckRecoveryMode(L"MFG:Calder;STATUS:RECOVERY;"), 1);
    std::vector<launchprobetest::Start> starts = l.log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "Tolvex.exe");
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"/RecoveryMode"});
}

TEST(RecoveryMode, SelectingAUsbDeviceInRecoveryStartsTheLiveUpdate)
{
    Launcher l;
    LaunchLog::install(l.programFiles / "VeltorPrinterLiveUpdateInstaller" / "Tolvex.exe");
    PrinterInfo usb = usbDevice(L"Calder", L"QX 10", L"MFG:Calder;MDL:QX 10;STATUS:RECOVER;");
    usb.status = 5;
    PrinterInfo network = networkDevice(L"10.0.0.3", L"Calder", L"QX 10", usb.deviceid.c_str());
    network.status = 5;
    DeviceList::CreateInstance()->SetSelectedItem(network, false); // only a USB device is checked
    DeviceList::CreateInstance()->SetSelectedItem(usb, false);
    std::vector<launchprobetest::Start> starts = l.log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"/RecoveryMode"});
}

TEST(RecoveryMode, UsbDeviceReportingRecoveryWhenSelected)
{
    std::optional<Launcher> owner(std::in_place);
    Launcher& l = *owner;
    LaunchLog::install(l.programFiles / "VeltorPrinterLiveUpdateInstaller" / "Tolvex.exe");
    sources::UsbDevices usb;
    usb.add(sources::usbElement("S1", "MFG:Calder;MDL:QL-100;STATUS:RECOVER;", "01 00 00 00 00 00 00 00"));
    PrinterInfo e;
    e.uniqueid = 4;
    e.isusb = 1;
    e.portname = L"USB001";
    QVRUsbDeviceInfo probe(&e);
    std::int32_t useEntry = 1;
    ASSERT_TRUE(probe.GetDeviceInfo(&e, &useEntry));
    ASSERT_NE(e.deviceid.find(L"STATUS:RECOVER"), std::wstring::npos);
    DeviceList::CreateInstance()->SetSelectedItem(e, false);
    std::vector<launchprobetest::Start> starts = l.log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "Tolvex.exe");
    // The selection started the UI manager's prefetch worker: its end joins it.
    owner.reset();
    UIManager::DestroyInstance();
}
