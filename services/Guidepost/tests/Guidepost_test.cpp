// The help guide: the user-guide locator, the help page flows over Help.xml and the status panel's
// index, Execute's status topic, the redirect page, the PDF guide with and without a reader, and the
// library's registration.
#include "CGuidepost2.h"
#include "CHelpFileFinder.h"
#include "GuideLab.h"
#include "HelpIndex.h"
#include "HelpPageLauncher.h"

#include "plat/com_aggregate.h"
#include "plat/guid.h"
#include "plat/library.h"
#include "qvrtest/child.h"

#include <gtest/gtest.h>

#include <thread>

namespace fs = std::filesystem;
using guidelab::Lab;

namespace {

const char* kHelp = R"(<StatusMonitorInfo><HTML>
<PaperJam><Page>trouble/missing.html</Page><Page>trouble/jam.html#tray1</Page></PaperJam>
<CoverOpen><Page>trouble/cover.html</Page></CoverOpen>
<Windows><Page>trouble\jam.html#clear</Page></Windows>
<UsbCableOff><Page>trouble/cover.html</Page></UsbCableOff>
<Default>
<Info><Page>info.html</Page></Info>
<Warning><Page>missing.html</Page></Warning>
<Error><Page>errors/missing.html</Page><Page>errors/general.html</Page></Error>
</Default></HTML></StatusMonitorInfo>)";

const char* kPanel = R"(<StatusMonitorInfo><HTML><PaperJam>trouble/gone.html</PaperJam>
<CoverOpen>trouble/cover.html#lid</CoverOpen></HTML></StatusMonitorInfo>)";

// A new help-guide object.
ComPtr<IGuidepost2_CALDER> makeGuide()
{
    ComPtr<IGuidepost2_CALDER> guide;
    plat::com::createAggregatable<CGuidepost2>(nullptr, IID_IGuidepost2_CALDER, guide.putVoid());
    return guide;
}

struct FlowCase {
    const char* name;
    bool legacy;
    const wchar_t* model;
    const wchar_t* topic;
    int errorType;
    const char* help; // Help.xml; null: none
    bool panel;
    HRESULT hr;
    const char* page; // the guide page the browser is sent to; null: nothing opened
};

const FlowCase kFlows[] = {
    {"a topic's missing first page gives way to the second", false, L"QVR T100", L"PaperJam", 2, kHelp, false,
     S_OK, "trouble/jam.html#tray1"},
    {"a page written with backslashes keeps its bookmark", false, L"QVR T100", L"Windows", 0, kHelp, false,
     S_OK, "trouble/jam.html#clear"},
    {"no topic, an error: the second default page", false, L"QVR T100", L"Absent", 2, kHelp, false, S_OK,
     "errors/general.html"},
    {"no topic, information", false, L"QVR T100", L"Absent", 0, kHelp, false, S_OK, "info.html"},
    {"no topic, a warning without pages: the entry page", false, L"QVR T100", L"Absent", 1, kHelp, false,
     S_OK, "index.html"},
    {"topics differing in case do not match", false, L"QVR T100", L"paperjam", 0, kHelp, false, S_OK,
     "info.html"},
    {"no Help.xml: the entry page", false, L"QVR T100", L"PaperJam", 2, nullptr, false, S_OK, "index.html"},
    {"the current flow never reads the panel's index", false, L"QVR T100", L"CoverOpen", 2, kHelp, true, S_OK,
     "trouble/cover.html"},
    {"an unregistered model", false, L"Other", L"PaperJam", 2, kHelp, false, E_FAIL, nullptr},
    {"no UserGuideFile: the folder is no guide", false, L"QVR NoFile", L"PaperJam", 2, kHelp, false, E_FAIL,
     nullptr},
    {"the legacy flow opens the panel's missing page", true, L"QVR T100", L"PaperJam", 2, kHelp, true, S_OK,
     "trouble/gone.html"},
    {"the legacy flow never reads Help.xml", true, L"QVR T100", L"CoverOpen", 2, kHelp, true, S_OK,
     "trouble/cover.html#lid"},
    {"the legacy flow without the topic", true, L"QVR T100", L"Absent", 2, kHelp, true, S_OK, "index.html"},
    {"the legacy flow without a panel", true, L"QVR T100", L"PaperJam", 2, kHelp, false, S_OK, "index.html"},
    {"the legacy flow for an unregistered model", true, L"Other", L"PaperJam", 2, kHelp, true, E_FAIL,
     nullptr},
};

} // namespace

TEST(Guidepost, LaunchHelpFlows)
{
    Lab lab;
    lab.install(L"QVR T100");
    lab.install(L"QVR NoFile", L"", false);
    auto guide = makeGuide();
    for (const FlowCase& c : kFlows) {
        SCOPED_TRACE(c.name);
        lab.helpIndex(c.help != nullptr ? c.help : "");
        fs::remove_all(lab.root / "panel");
        plat::regDeleteTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vistrel");
        if (c.panel)
            lab.installPanel(c.model, kPanel);
        EXPECT_EQ(guide->LaunchHelp(c.legacy ? 1 : 0, BSTR(c.model), BSTR(c.topic), c.errorType), c.hr);
        const std::string opened = lab.opened();
        if (c.page == nullptr) {
            EXPECT_EQ(opened, "");
            continue;
        }
        EXPECT_EQ(opened, (lab.data / "Help" / "redirect.html").string());
        EXPECT_EQ(lab.redirected(), lab.address(c.page));
    }
}

TEST(Guidepost, PagesThatCannotBeShownAreFailures)
{
    Lab lab;
    lab.install(L"QVR T100");
    lab.helpIndex(kHelp);
    auto guide = makeGuide();
    // The redirect page's folder cannot be made.
    guidelab::write(lab.data / "Help", "a file in the folder's place");
    EXPECT_EQ(guide->LaunchHelp(0, BSTR(L"QVR T100"), BSTR(L"PaperJam"), 2), E_FAIL);
    EXPECT_EQ(lab.opened(), "");
    fs::remove(lab.data / "Help");
    // The opener reports a failure.
    guidelab::write(lab.bin / "xdg-open", "#!/bin/sh\nexit 3\n");
    fs::permissions(lab.bin / "xdg-open", fs::perms::owner_all);
    EXPECT_EQ(guide->LaunchHelp(0, BSTR(L"QVR T100"), BSTR(L"PaperJam"), 2), E_FAIL);
}

TEST(Guidepost, ExecuteOpensThePageOfTheStatusTopic)
{
    Lab lab;
    lab.install(L"QVR T100");
    lab.helpIndex(kHelp);
    guidelab::write(lab.data / "SM" / "QVR T100.xml", R"(<StatusMonitorInfo><Status>
<PaperJam STRING="Paper jam"><Status>[04][10][00][00][00][00][00][00]</Status></PaperJam>
<Other><Status>[00][77][00][00][00][00][00][00]</Status></Other>
</Status></StatusMonitorInfo>)");
    auto guide = makeGuide();
    unsigned char jam[8] = {0x04, 0x10, 0, 0, 0x12, 0x34, 0, 0};
    unsigned char other[8] = {0, 0x77, 0, 0, 0, 0, 0, 0};
    // The topic's first page, unchecked.
    EXPECT_EQ(guide->Initialize(BSTR(L"QVR T100"), jam), S_OK);
    EXPECT_EQ(guide->Execute(), S_OK);
    EXPECT_EQ(lab.opened(), (lab.data / "Help" / "redirect.html").string());
    EXPECT_EQ(lab.redirected(), lab.address("trouble/missing.html"));
    // No status bytes: E_FAIL, and Execute runs on the bytes of the earlier call.
    EXPECT_EQ(guide->Initialize(BSTR(L"QVR T100"), nullptr), E_FAIL);
    EXPECT_EQ(guide->Execute(), S_OK);
    EXPECT_EQ(lab.redirected(), lab.address("trouble/missing.html"));
    lab.opened();
    // A topic Help.xml lacks: the user guide's own page.
    EXPECT_EQ(guide->Initialize(BSTR(L"QVR T100"), other), S_OK);
    EXPECT_EQ(guide->Execute(), S_OK);
    EXPECT_EQ(lab.redirected(), lab.address("index.html"));
    lab.opened();
    // No status document for the model: "UsbCableOff".
    lab.install(L"QVR T200");
    EXPECT_EQ(guide->Initialize(BSTR(L"QVR T200"), jam), S_OK);
    EXPECT_EQ(guide->Execute(), S_OK);
    EXPECT_EQ(lab.redirected(), lab.address("trouble/cover.html"));
    lab.opened();
    // An unregistered model.
    EXPECT_EQ(guide->Initialize(BSTR(L"Unknown"), jam), E_FAIL);
    EXPECT_EQ(guide->Execute(), E_FAIL);
    EXPECT_EQ(lab.opened(), "");
}

TEST(Guidepost, UserGuideLocator)
{
    Lab lab;
    const std::wstring longName(200, L'n');
    guidelab::write(lab.guide / plat::toUtf8(longName + L".html"), "<html></html>");
    lab.install(L"QVR Bookmark", L"index.html#top");
    lab.install(L"QVR Long", longName + L".html");
    lab.install(L"QVR Folder", L"trouble");
    CHelpFileFinder finder;
    std::wstring folder, file;
    EXPECT_EQ(finder.FindHelpFilePath(L"QVR Bookmark", folder, file), S_OK);
    EXPECT_EQ(folder, plat::fromUtf8(lab.guide.string()) + L"/");
    EXPECT_EQ(file, L"index.html#top");
    file.clear();
    EXPECT_EQ(finder.FindHelpFilePath(L"QVR Long", folder, file), S_OK);
    EXPECT_EQ(file, longName + L".html");
    EXPECT_EQ(finder.FindHelpFilePath(L"QVR Folder", folder, file), E_FAIL);
    EXPECT_EQ(makeGuide()->IsTroubleShootGuideAvailable(BSTR(L"QVR Bookmark")), S_OK);
    EXPECT_EQ(makeGuide()->IsTroubleShootGuideAvailable(BSTR(L"QVR Folder")), E_FAIL);
    // An option path without a folder separator names "help.xml" alone.
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vistrel\\Calder\\QVR Bare"), 0);
    key.setString(L"SMOptionPath", L"sm.ini");
    std::wstring path;
    EXPECT_EQ(finder.FindVistrelHelpFilePath(L"QVR Bare", path), E_FAIL);
    EXPECT_EQ(path, L"help.xml");
    EXPECT_EQ(CHelpFileFinder::FindMaker(L"Calder X1"), L"Calder");
}

TEST(Guidepost, TwoApartmentsAskAtOnce)
{
    Lab lab;
    lab.install(L"QVR T100");
    std::vector<std::thread> apartments;
    std::atomic<int> found{0};
    for (int t = 0; t < 2; ++t)
        apartments.emplace_back([&] {
            auto guide = makeGuide();
            for (int i = 0; i < 50; ++i)
                if (guide->IsTroubleShootGuideAvailable(BSTR(i % 2 ? L"QVR T100" : L"Calder QVR T100")) ==
                    S_OK)
                    ++found;
        });
    for (std::thread& a : apartments)
        a.join();
    EXPECT_EQ(found.load(), 50);
}

TEST(Guidepost, TheShippedHelpIndexNamesTheDeviceTopics)
{
    const HelpIndex index(QVR_SHIPPED_HELP_INDEX);
    ASSERT_TRUE(index.IsLoaded());
    plat::xml::ParseResult sm = plat::xml::parseDocumentFile(QVR_DEVSIM_SM_XML);
    ASSERT_TRUE(sm);
    for (xmlNode* entry : plat::xml::selectAll(sm.doc.get(), "//StatusMonitorInfo/Status/*")) {
        const std::string topic = plat::xml::nameOf(entry);
        if (topic != "Ready") {
            EXPECT_FALSE(HelpIndex::Pages(index.Topic(plat::fromUtf8(topic))).empty()) << topic;
        }
    }
    for (const char* kind : {"Info", "Warning", "Error"})
        EXPECT_FALSE(HelpIndex::Pages(index.Default(kind)).empty()) << kind;
    EXPECT_FALSE(HelpIndex::Pages(index.Topic(L"UsbCableOff")).empty());
}

TEST(Guidepost, RedirectPageBytes)
{
    EXPECT_EQ(HelpPageLauncher::RedirectText(L"/opt/guide/trouble/jam.html#tray1"),
              "<!-- saved from url=(0014)about:internet -->\r\n"
              "<script>this.location=\"file:///opt/guide/trouble/jam.html#tray1\";</script>");
    // Quotes, markup and accents in the path reach the browser as one address and nothing else.
    EXPECT_EQ(HelpPageLauncher::RedirectText(L"/opt/a \"b\" <c>/d\u00e9'\";alert(1);//.html#sec 2"),
              "<!-- saved from url=(0014)about:internet -->\r\n<script>this.location=\"file:///opt/"
              "a%20%22b%22%20%3Cc%3E/d%C3%A9%27%22%3Balert%281%29%3B//.html#sec%202\";</script>");
}

namespace {

struct PdfCase {
    const char* name;
    const char* helpKind;
    const char* troubleshootingKind;
    int errorType;
    const wchar_t* topic;
    HRESULT hr;
    const char* opened; // "pdf", a guide page through the redirect page, or null for nothing
};

// With a PDF reader on the desktop.
const PdfCase kWithReader[] = {
    {"plain help as PDF opens the document at once", "PDF", "HTML", 0, L"CoverOpen", S_OK, "pdf"},
    {"troubleshooting as PDF", "HTML", "PDF", 2, L"CoverOpen", S_OK, "pdf"},
    {"a topic page before the PDF plain help", "PDF", "HTML", 2, L"CoverOpen", S_OK, "trouble/cover.html"},
    {"no topic page: the PDF plain help", "PDF", "HTML", 2, L"Absent", S_OK, "pdf"},
};

// Without one.
const PdfCase kWithoutReader[] = {
    {"no reader for the PDF guide", "PDF", "HTML", 0, L"CoverOpen", GUIDEPOST_E_NOPDFREADER, nullptr},
    {"no reader needed for a topic page", "PDF", "HTML", 2, L"CoverOpen", S_OK, "trouble/cover.html"},
};

// Writes the OEM description beside the OEM library the child loaded, with the two guide kinds.
void setGuideKinds(const char* help, const char* troubleshooting)
{
    const fs::path file = fs::path(std::getenv("QVR_TEST_OEM_DIR")) / "oem_config.xml";
    std::string text = guidelab::read(QVR_OEM_CONFIG);
    for (const auto& [name, value] : {std::pair{"help_file_type", help}, {"TS_file_type", troubleshooting}}) {
        const std::string from = std::string("name=\"") + name + "\" value=\"html\"";
        text.replace(text.find(from), from.size(),
                     std::string("name=\"") + name + "\" value=\"" + value + "\"");
    }
    guidelab::write(file, text);
}

} // namespace

// A child with the OEM library copied into QVR_TEST_OEM_DIR (first on its library path): each case
// writes the guide kinds into the description beside it.
TEST(GuidepostPdfChild, DISABLED_Kinds)
{
    const std::string role = qvrtest::childRole();
    const bool reader = role == "reader";
    setGuideKinds("html", "html"); // the data folder's name comes from the description too
    Lab lab(reader, role);
    lab.install(L"QVR T100", L"guide.pdf");
    lab.helpIndex(kHelp);
    auto guide = makeGuide();
    const auto run = [&](const PdfCase& c) {
        SCOPED_TRACE(c.name);
        setGuideKinds(c.helpKind, c.troubleshootingKind);
        EXPECT_EQ(guide->LaunchHelp(0, BSTR(L"QVR T100"), BSTR(c.topic), c.errorType), c.hr);
        const std::string opened = lab.opened();
        if (c.opened == nullptr)
            EXPECT_EQ(opened, "");
        else if (std::string(c.opened) == "pdf")
            EXPECT_EQ(opened, (lab.guide / "guide.pdf").string());
        else
            EXPECT_EQ(lab.redirected(), lab.address(c.opened));
    };
    if (reader)
        for (const PdfCase& c : kWithReader)
            run(c);
    else
        for (const PdfCase& c : kWithoutReader)
            run(c);
}

TEST(Guidepost, PdfGuideWithAndWithoutAReader)
{
    const fs::path oem = qvrtest::currentHome().root() / "oem";
    fs::create_directories(oem);
    fs::copy_file(QVR_OEM_LIBRARY, oem / fs::path(QVR_OEM_LIBRARY).filename());
    for (const char* role : {"noreader", "reader"}) {
        auto r = qvrtest::runSelf("GuidepostPdfChild.DISABLED_Kinds", {{"QVR_CHILD_ROLE", role},
                                                                       {"LD_LIBRARY_PATH", oem.string()},
                                                                       {"QVR_TEST_OEM_DIR", oem.string()}});
        EXPECT_TRUE(r.ok()) << role << ": " << r.describe();
    }
}

namespace {

// The class key's threading model under the user's or the machine's classes; empty when absent.
std::wstring registeredThreading(bool perUser)
{
    plat::RegKey key;
    const std::wstring path = std::wstring(perUser ? L"Software\\Classes" : L"SOFTWARE\\Classes") +
                              L"\\CLSID\\" + plat::com::formatGuid(CLSID_Guidepost2_CALDER) +
                              L"\\InprocServer32";
    if (key.open(perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, path) != 0)
        return {};
    return key.getString(L"ThreadingModel").value_or(L"");
}

} // namespace

TEST(Guidepost, LibraryRegistersPerUserOrForTheMachineAndUnloadsWhenIdle)
{
    using DllInstallFn = HRESULT (*)(BOOL, const wchar_t*);
    using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    using DllCanUnloadNowFn = HRESULT (*)();
    plat::SharedLibrary library;
    ASSERT_TRUE(library.load(QVR_GUIDEPOST_LIBRARY)) << library.error();
    auto install = library.function<DllInstallFn>("DllInstall");
    auto getClass = library.function<DllGetClassObjectFn>("DllGetClassObject");
    auto canUnload = library.function<DllCanUnloadNowFn>("DllCanUnloadNow");
    ASSERT_TRUE(install != nullptr && getClass != nullptr && canUnload != nullptr);

    EXPECT_EQ(install(TRUE, L"User"), S_OK);
    EXPECT_EQ(registeredThreading(true), L"Apartment");
    EXPECT_EQ(registeredThreading(false), L"");
    EXPECT_EQ(install(TRUE, L"machine"), S_OK);
    EXPECT_EQ(registeredThreading(false), L"Apartment");
    plat::RegKey progId;
    EXPECT_EQ(progId.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Guidepost.Guidepost2_CALDER\\CurVer"), 0);
    EXPECT_EQ(progId.getString(L""), std::optional<std::wstring>(L"Guidepost.Guidepost2_CALDER.1"));
    EXPECT_EQ(install(FALSE, L"USER"), S_OK);
    EXPECT_EQ(registeredThreading(true), L"");
    EXPECT_EQ(registeredThreading(false), L"Apartment");

    // An object keeps the library loaded; an unregistered model is no guide.
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClass(CLSID_Guidepost2_CALDER, IID_IClassFactory, factory.putVoid()), S_OK);
    ComPtr<IGuidepost2_CALDER> guide;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IGuidepost2_CALDER, guide.putVoid()), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    EXPECT_EQ(guide->IsTroubleShootGuideAvailable(BSTR(L"Nobody's model")), E_FAIL);
    guide = nullptr;
    factory = nullptr;
    EXPECT_EQ(canUnload(), S_OK);
}
