// The fax settings logic: the capability table, the page build and its confirmation, the status
// line, the page document in both directions with its notifications, and the summary.
#include "RADorSettingsLogic.h"
#include "RaDorTestUI.h"
#include "pluginframe/PluginModule.h"
#include "tavserver/TavServerStandIn.h"

#include "common/FileUtil.h"
#include "qvrtest/qtapp.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <plat/text.h>

using alerttest::pageEvent;
using radortest::faxFile;
using radortest::fixture;
using radortest::readFile;
using radortest::writeFile;

namespace {

class FaxLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginModule::SetComponent(L"qvr.fax.settings");
        PluginModule::SetLogger(&logger);
        ui.logger = &logger;
        ui.selected = radortest::networkDevice(L"10.0.0.5");
        ui.hasSelection = true;
        ui.capabilityFile = fixture("fax2pc.xml");
        logic.initLogicClass(&ui);
    }
    void TearDown() override
    {
        logic.unInitLogicClass();
        PluginModule::SetLogger(nullptr);
    }
    // Builds the page; its text.
    std::string Build(const wchar_t* screen = L"pcfaxsettings")
    {
        wchar_t page[PluginFrame::kPagePathChars] = {};
        EXPECT_EQ(logic.initialize(screen, page), 1);
        path = page;
        return readFile(plat::toUtf8(path));
    }
    // The selected device activated through the page's event, its task made and its receiving on.
    void ActivateReceiving(TavServerStandIn::Installed& server)
    {
        Build();
        EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.sm", L"activate", L"<activate>1</activate>"), L"TRUE");
        ASSERT_EQ(server.server().tasks().size(), 1u);
        logic.Settings()->currentReceiving_ = 1;
        ASSERT_TRUE(logic.Settings()->Save());
    }
    // A page document as the page sends it on save.
    static std::wstring Page(const wchar_t* receiving, const wchar_t* print,
                             const wchar_t* image = L"ImageType_PDF",
                             const wchar_t* action = L"Action_Notify")
    {
        return std::wstring(L"<RaDorSettings><ReceivingInfo CURRENT=\"") + receiving +
               L"\"/><ImageType CURRENT=\"" + image +
               L"\"/><SaveLocation CURRENT=\"/tmp/faxes\"/><FileNameFormat CURRENT=\"FileNameFormat_PTD\"/>"
               L"<PrintReceivedFax CURRENT=\"" +
               print + L"\"/><ActionAfterFaxReceive CURRENT=\"" + action +
               L"\"/><OpenWith_Option CURRENT=\"viewer\"/></RaDorSettings>";
    }
    bool Logged(const std::wstring& line)
    {
        for (const std::wstring& l : logger.Lines())
            if (l.find(line) != std::wstring::npos)
                return true;
        return false;
    }

    alerttest::KeepingLogger logger;
    radortest::FaxTestUI ui;
    RADorSettingsLogic logic;
    std::wstring path;
};

} // namespace

TEST(Fax2PCCapability, CapabilityTable)
{
    struct Case {
        const char* file;
        const wchar_t* vidPid;
        const wchar_t* mdl;
        bool pcFax;
        bool multiForward;
    } cases[] = {
        {"fax2pc.xml", L"1A2B3C4D", L"QVR M5521cdn", true, false},
        {"fax2pc-multiforward.xml", L"1A2B", L"QVR M7000fax", true, true}, // Vid without Pid
    };
    for (const Case& c : cases) {
        Fax2PCCapability caps;
        caps.document = plat::fromUtf8(readFile(plat::toUtf8(fixture(c.file))));
        caps.ParseCapability();
        EXPECT_EQ(caps.VidPid, c.vidPid) << c.file;
        EXPECT_EQ(caps.MDL, c.mdl) << c.file;
        EXPECT_EQ(caps.pcFax, c.pcFax) << c.file;
        EXPECT_EQ(caps.multiForward, c.multiForward) << c.file;
    }
    for (const wchar_t* document :
         {L"", L"<DeviceCapability><ProductInfo>", L"<Other><Vid>1</Vid></Other>"}) {
        Fax2PCCapability caps;
        caps.document = document;
        caps.ParseCapability();
        EXPECT_TRUE(caps.VidPid.empty() && caps.MDL.empty() && !caps.pcFax && !caps.multiForward);
    }
}

TEST_F(FaxLogicTest, AnyScreenIdBuildsTheSamePage)
{
    const std::string first = Build(L"pcfaxsettings");
    const std::wstring firstPath = path;
    EXPECT_EQ(Build(L"something.else"), first);
    EXPECT_EQ(path, firstPath);
    EXPECT_NE(firstPath.find(L"/UIScripts/pcfaxsettngs.xml"), std::wstring::npos);
    EXPECT_EQ(first.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<?xml-stylesheet href=\"pcfaxsettings.xslt\" type=\"text/xsl\"?>\n<RaDorSettings",
                          0),
              0u)
        << first;
    EXPECT_NE(first.find("CURRENT=\"ReceivingInfo_Disable\""), std::string::npos);
    EXPECT_NE(first.find("<PrintReceivedFax STRING=\"Print received faxes\" CURRENT=\"PrintReceivedFax_Off\" "
                         "SHOW=\"True\""),
              std::string::npos);
    EXPECT_TRUE(ui.FaxChanges().empty());
    // The settings file is written at every build.
    EXPECT_FALSE(readFile(faxFile("pcfaxconfig.xml")).empty());
}

TEST_F(FaxLogicTest, AConfirmationRefusedAtABuildEndsTheRegistration)
{
    TavServerStandIn::Installed server;
    ActivateReceiving(server);

    // Accepted once: later builds of this run ask no more.
    Build();
    Build();
    EXPECT_EQ(ui.FaxChanges(), (std::vector<std::wstring>{L"1"}));

    // Refused in a new run: the task goes, the device leaves the list and the page shows it off.
    logic.unInitLogicClass();
    RADorSettingsLogic next;
    next.initLogicClass(&ui);
    ui.faxSettingChange = [](const std::wstring&) { return 0; };
    wchar_t page[PluginFrame::kPagePathChars] = {};
    ASSERT_EQ(next.initialize(L"pcfaxsettings", page), 1);
    EXPECT_EQ(ui.FaxChanges(), (std::vector<std::wstring>{L"1", L"1"}));
    EXPECT_TRUE(server.server().tasks().empty());
    EXPECT_EQ(readFile(faxFile("pcfaxconfig.xml")).find("<device>10.0.0.5</device>"), std::string::npos);
    EXPECT_NE(readFile(plat::toUtf8(page)).find("CURRENT=\"ReceivingInfo_Disable\""), std::string::npos);
    next.unInitLogicClass();
    logic.initLogicClass(&ui);
}

TEST_F(FaxLogicTest, ADeviceDeletedFromTheListTakesItsTaskAndReceiving)
{
    TavServerStandIn::Installed server;
    ActivateReceiving(server);
    logic.Settings()->receivingDevices_.push_back(L"10.0.0.5");
    ASSERT_TRUE(logic.Settings()->Save());
    ASSERT_NE(readFile(faxFile("pcfaxconfig.xml")).find("<device>10.0.0.5</device>"), std::string::npos);

    // The device, though not selected, is asked to drop this computer (the main program tells it
    // where it answers as itself); one that cannot be told still takes its task and receiving.
    ui.selected = radortest::networkDevice(L"10.0.0.6");
    const wchar_t* deleted = L"<usb>0</usb><portorip>10.0.0.5</portorip><serialnumber>SN1</serialnumber>";
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.sm", L"deactivate_on_devicedelete", deleted), L"TRUE");
    std::vector<std::wstring> told;
    for (const auto& n : ui.notices)
        if (n.name == L"FAX_TO_PC_DEREGISTER")
            told.push_back(n.value);
    EXPECT_EQ(told, std::vector<std::wstring>{deleted});
    EXPECT_TRUE(server.server().tasks().empty());
    EXPECT_EQ(readFile(faxFile("pcfaxconfig.xml")).find("<device>10.0.0.5</device>"), std::string::npos);
    // Added again, the device shows nothing restored and is sent nothing; deleted again, it has
    // nothing to drop.
    ui.selected = radortest::networkDevice(L"10.0.0.5");
    EXPECT_NE(Build().find("CURRENT=\"ReceivingInfo_Disable\""), std::string::npos);
    EXPECT_TRUE(ui.FaxChanges().empty());
    ui.notices.clear();
    pageEvent(logic, L"pcfaxsettings.sm", L"deactivate_on_devicedelete", deleted);
    for (const auto& n : ui.notices)
        EXPECT_NE(n.name, L"FAX_TO_PC_DEREGISTER");
}

TEST_F(FaxLogicTest, ADeviceThatDoesNotAnswerIsNotAskedAtABuild)
{
    logic.Settings()->Load();
    logic.Settings()->SetCurrentDevice(L"10.0.0.5");
    logic.Settings()->currentReceiving_ = 1;
    logic.Settings()->Save();
    ui.selected.status = 5;
    ui.faxSettingChange = [](const std::wstring&) { return 0; };
    EXPECT_NE(Build().find("CURRENT=\"ReceivingInfo_Enable\""), std::string::npos);
    EXPECT_TRUE(ui.FaxChanges().empty());

    // Another device answering at the address (its status "not answering") is not asked either,
    // and the saved device's receiving stays.
    ui.selected.status = 2;
    ui.deviceStatus = 0;
    EXPECT_NE(Build().find("CURRENT=\"ReceivingInfo_Enable\""), std::string::npos);
    EXPECT_TRUE(ui.FaxChanges().empty());
}

TEST_F(FaxLogicTest, StatusLineBeforeAndAfterShowAndOneWorkerAtATime)
{
    Build();
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.status", L"get"), L"Not available");
    {
        std::lock_guard<std::mutex> l(ui.statusLock);
        ui.statusHeld = true;
    }
    logic.OnShow(L"", nullptr);
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.status", L"get"), L"");
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.status", L"refresh"), L"");
    logic.OnShow(L"", nullptr); // a second show without a build starts nothing
    ui.ReleaseStatus();
    logic.JoinStatusWorker();
    EXPECT_EQ(ui.statusRequests.load(), 1);
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.status", L"get"), L"Ready");
    ui.statusReply.clear();
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.status", L"refresh"), L"true");
    logic.JoinStatusWorker();
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.status", L"get"), L"Not available");
}

TEST_F(FaxLogicTest, PageDocumentBothWays)
{
    Build();
    RaDorConfig& s = *logic.Settings();
    struct Case {
        const wchar_t* image;
        const wchar_t* stored;
    } images[] = {
        {L"ImageType_", L"PDF"}, {L"ImageType_TIFF", L"TIFF"}, {L"abcdefghijPNG", L"PNG"}, {L"", L"PNG"}};
    for (const Case& c : images) {
        logic.setUIXml(Page(L"ReceivingInfo_Disable", L"PrintReceivedFax_Off", c.image));
        EXPECT_EQ(s.imageType_, c.stored) << plat::toUtf8(c.image);
    }
    EXPECT_EQ(s.saveFolder_, L"/tmp/faxes");
    EXPECT_EQ(s.nameFormat_, L"PTD");
    EXPECT_EQ(s.openWithAppId_, L"viewer");
    EXPECT_EQ(s.alertOnFax_, 1);
    logic.setUIXml(
        Page(L"ReceivingInfo_Disable", L"PrintReceivedFax_Off", L"ImageType_PDF", L"Action_OpenWith"));
    EXPECT_EQ(s.openOnFax_, 1);
    EXPECT_EQ(s.alertOnFax_, 0);
    logic.setUIXml(L"<RaDorSettings><broken>"); // changes nothing
    EXPECT_EQ(s.openOnFax_, 1);
    EXPECT_TRUE(ui.FaxChanges().empty());

    // Applications: one whose id begins with a digit is skipped and logged.
    s.ApplyApplicationList(L"<applicationlist><application id=\"viewer\"><name>Viewer</name></application>"
                           L"<application id=\"2nd\"><name>Two</name></application></applicationlist>");
    std::wstring page = logic.getUIXml();
    EXPECT_NE(page.find(L"<OpenWith_Option CURRENT=\"viewer\"><Default_Item STRING=\"Default Program\"/>"
                        L"<viewer STRING=\"Viewer\"/></OpenWith_Option>"),
              std::wstring::npos)
        << plat::toUtf8(page);
    EXPECT_TRUE(Logged(L"Unable to add the app : 2nd"));
    EXPECT_NE(page.find(L"ActionAfterFaxReceive STRING=\"When a fax arrives\" CURRENT=\"Action_OpenWith\""),
              std::wstring::npos);

    // Multi-forward: printing asked for is stored off and shown off and hidden.
    logic.Capability().multiForward = true;
    logic.setUIXml(Page(L"ReceivingInfo_Disable", L"PrintReceivedFax_On"));
    EXPECT_EQ(s.printFax_, 0);
    page = logic.getUIXml();
    EXPECT_NE(page.find(L"CURRENT=\"PrintReceivedFax_Off\" SHOW=\"False\""), std::wstring::npos);
    EXPECT_TRUE(ui.FaxChanges().empty());
}

TEST_F(FaxLogicTest, NotificationsAcceptedAndRefused)
{
    Build();
    RaDorConfig& s = *logic.Settings();
    int answer = 1;
    ui.faxSettingChange = [&](const std::wstring&) { return answer; };
    struct Step {
        const wchar_t* receiving;
        const wchar_t* print;
        int answer;
        const wchar_t* sent; // nullptr: nothing sent
        int receivingAfter;
        int printAfter;
        bool savedMessage;
    } steps[] = {
        {L"ReceivingInfo_Disable", L"PrintReceivedFax_Off", 1, nullptr, 0, 0, false},
        {L"ReceivingInfo_Enable", L"PrintReceivedFax_Off", 1, L"1", 1, 0, true},
        {L"ReceivingInfo_Enable", L"PrintReceivedFax_Off", 0, nullptr, 1, 0,
         true}, // no change keeps the flag
        {L"ReceivingInfo_Enable", L"PrintReceivedFax_On", 1, L"2", 1, 1, true},
        // A refused change of printing alone keeps receiving on and printing as it was.
        {L"ReceivingInfo_Enable", L"PrintReceivedFax_Off", 0, L"1", 1, 1, false},
        {L"ReceivingInfo_Disable", L"PrintReceivedFax_On", 0, L"0", 1, 1, false}, // refused "0" restores
        {L"ReceivingInfo_Disable", L"PrintReceivedFax_Off", 1, L"0", 0, 0, true},
        {L"ReceivingInfo_Enable", L"PrintReceivedFax_On", 0, L"2", 0, 1, false}, // refused on stays off
    };
    for (const Step& step : steps) {
        const std::size_t before = ui.FaxChanges().size();
        answer = step.answer;
        logic.setUIXml(Page(step.receiving, step.print));
        const auto sent = ui.FaxChanges();
        if (step.sent == nullptr)
            EXPECT_EQ(sent.size(), before) << plat::toUtf8(step.receiving);
        else
            EXPECT_TRUE(sent.size() == before + 1 && sent.back() == step.sent) << plat::toUtf8(step.sent);
        EXPECT_EQ(s.currentReceiving_, step.receivingAfter) << plat::toUtf8(step.receiving);
        EXPECT_EQ(s.printFax_, step.printAfter) << plat::toUtf8(step.print);
        EXPECT_EQ(logic.SavedMessageFlag(), step.savedMessage);
    }
}

TEST_F(FaxLogicTest, SaveSummaryAndDialogs)
{
    Build();
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.save", L"onclick",
                        Page(L"ReceivingInfo_Enable", L"PrintReceivedFax_Off")),
              L"true");
    EXPECT_EQ(ui.texts(), (std::vector<std::wstring>{L"Fax to PC Settings have been saved successfully."}));
    EXPECT_EQ(ui.boxes[0].type, 64u);
    EXPECT_NE(readFile(faxFile("pcfaxconfig.xml")).find("<devicelist><device>10.0.0.5</device></devicelist>"),
              std::string::npos);
    EXPECT_NE(readFile(plat::toUtf8(path)).find("CURRENT=\"ReceivingInfo_Enable\""), std::string::npos);
    // The device took the option with the save: the next build of this run does not ask again.
    Build();
    EXPECT_EQ(ui.FaxChanges(), (std::vector<std::wstring>{L"1"}));

    ui.devices = {radortest::networkDevice(L"10.0.0.5"), radortest::networkDevice(L"10.0.0.6", false),
                  radortest::networkDevice(L"10.0.0.7")};
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.summary", L"get"), L"[Yes][N/A][No]");
    ui.devices.clear();
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.summary", L"get"), L"");

    ui.dialogAnswers[L"FOLDER_OPEN"] = L"/home/me/Faxes";
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.savelocation_button", L"onclick", L"Pick <a> folder"),
              L"/home/me/Faxes");
    EXPECT_EQ(ui.dialogs.back().second, L"<dlgdata><title>Pick &lt;a&gt; folder</title></dlgdata>");
    ui.dialogResults[L"FOLDER_OPEN"] = 0;
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.savelocation_button", L"onclick", L"t"), L"");

    ui.dialogAnswers[L"APPLIST_DLG"] =
        L"<applicationlist><application id=\"viewer\"><name>Viewer</name></application></applicationlist>";
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.appdetail", L"onclick"), L"true");
    EXPECT_EQ(ui.dialogs.back().second, L"<applicationlist></applicationlist>");
    EXPECT_NE(readFile(plat::toUtf8(path)).find("<viewer STRING=\"Viewer\"/>"), std::string::npos);
    ui.dialogResults[L"APPLIST_DLG"] = 0;
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.appdetail", L"onclick"), L"false");
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.applist", L"getsupportedapplist", L"pdf"),
              L"<applicationlist><application>Default program</application></applicationlist>");
    // Default rebuilds the page with the default choices; the settings wait for a save.
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.default", L"onclick"), L"true");
    const std::string defaults = readFile(plat::toUtf8(path));
    EXPECT_EQ(defaults.find("/tmp/faxes"), std::string::npos) << "the saved folder shown";
    EXPECT_NE(defaults.find("CURRENT=\"ReceivingInfo_Enable\""), std::string::npos) << "receiving stays";
    EXPECT_NE(readFile(faxFile("pcfaxconfig.xml")).find("/tmp/faxes"), std::string::npos) << "saved before Save";

    // Saving again without a change shows no second message only when a change was refused before.
    ui.faxSettingChange = [](const std::wstring&) { return 0; };
    pageEvent(logic, L"pcfaxsettings.save", L"onclick",
              Page(L"ReceivingInfo_Disable", L"PrintReceivedFax_Off"));
    EXPECT_EQ(ui.texts().size(), 1u);
}

TEST_F(FaxLogicTest, FormatChangeNamesTheDesktopsApplicationForIt)
{
    // A desktop entry of the test's home for PDF files, the default one for them.
    const std::filesystem::path data = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
    writeFile(
        data / "applications" / "faxview.desktop",
        "[Desktop Entry]\nType=Application\nName=Fax Viewer\nExec=true %f\nMimeType=application/pdf;\n");
    writeFile(config / "mimeapps.list", "[Default Applications]\napplication/pdf=faxview.desktop\n");
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.format", L"change", L"PDF"), L"Fax Viewer");
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.format", L"change", L"IMG_53"), L"Fax Viewer");

    // With an icon, the page's picture of it; a format id that is no plain name draws none.
    qvrtest::qtApp("rador_logic_tests");
    const std::filesystem::path icon = data / "faxview.png";
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(icon.string()), "PNG"));
    writeFile(data / "applications" / "faxview.desktop",
              "[Desktop Entry]\nType=Application\nName=Fax Viewer\nExec=true %f\nIcon=" + icon.string() +
                  "\nMimeType=application/pdf;\n");
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.format", L"change", L"PDF"), L"Fax Viewer");
    const std::filesystem::path images = plat::toUtf8(FileUtil::GetAllUsersFolder()) + "/UIScripts/images";
    QImage picture(QString::fromStdString((images / "FaxDefaultApp_PDF.bmp").string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(32, 32));
    EXPECT_EQ(QColor(picture.pixel(8, 8)).red(), 255);
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.format", L"change", L"../PDF"), L"Fax Viewer");
    EXPECT_FALSE(std::filesystem::exists(images / "FaxDefaultApp_../PDF.bmp"));
    EXPECT_FALSE(std::filesystem::exists(images.parent_path() / "PDF.bmp"));
}

TEST_F(FaxLogicTest, ATaskTheServerForgotStillDeactivates)
{
    TavServerStandIn::Installed server;
    Build();
    ASSERT_EQ(pageEvent(logic, L"pcfaxsettings.sm", L"activate", L"<activate>1</activate>"), L"TRUE");
    ASSERT_EQ(server.server().tasks().size(), 1u);
    server.server().DeleteTask(server.server().tasks().begin()->first);
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.sm", L"activate", L"<activate>0</activate>"), L"TRUE");
    EXPECT_TRUE(logic.TaskMap().empty());
    EXPECT_TRUE(logic.ActivatedDeviceMap().empty());
    EXPECT_EQ(readFile(faxFile("tav.xml")).find("10.0.0.5"), std::string::npos);
    // Without a callback class no task is made and nothing is recorded.
    logic.Settings()->callbackClassId_ = L"{00000000-0000-0000-0000-000000000000}";
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.sm", L"activate", L"<activate>1</activate>"), L"FALSE");
    EXPECT_TRUE(server.server().tasks().empty());
    EXPECT_TRUE(logic.TaskMap().empty());
}
