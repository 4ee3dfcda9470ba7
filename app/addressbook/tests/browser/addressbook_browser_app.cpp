// The program the address book's browser test drives: the address-book page behind the bridge, its
// events reaching it as the settings manager passes them on, a simulated device with a user-based book on
// port 9403, and popups shown as bridge views. The file browser answers at once with "import.csv" or
// "export.csv" of $HOME. It prints each message box and, after each write the device took, the names the
// device holds; it runs until stdin closes. A line "refuse-writes" on stdin has the device refuse the
// book's writes, "take-writes" take them again.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "AddressBook.h"
#include "BookFixture.h"
#include "SimBooks.h"
#include "UIManager.h"
#include "bridge/BridgeServer.h"
#include "bridge/BridgeView.h"
#include "common/FileUtil.h"
#include "devsim/addressbook.h"
#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/bridgepopup.h"
#include "qvrtest/loopback.h"
#include "qvrtest/stdinlines.h"
#include "uimanager/CQVRPopupDlg.h"
#include "uimanager/Dispatch.h"

namespace fs = std::filesystem;

namespace {

// Prints one record line for the test.
void record(const std::string& kind, const std::string& text)
{
    std::cout << kind << ": " << text << std::endl;
}

// The file browser's screen: its page is never shown, the popup below answers instead.
class FileBrowserScreen : public ILogicClass {
public:
    int initialize(const wchar_t*, wchar_t* page) override
    {
        std::wcsncpy(page, L"qvrfilebrowser.htm", 259);
        return 1;
    }
    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*) override { return 1; }
};

// The file browser answered as a user would: the import or export file of the test's home.
class FileBrowserAnswer : public CQVRPopupDlg {
public:
    FileBrowserAnswer(UIManager& ui, const CQVRPopupArgs& args) : CQVRPopupDlg(ui, args) {}
    int DoModal() override
    {
        const char* home = std::getenv("HOME");
        const bool import = Arguments().dialogXml.find(L"addressbookimport") != std::wstring::npos;
        std::string path = std::string(home ? home : ".") + (import ? "/import.csv" : "/export.csv");
        record("file browser", path);
        AppendReturnText(plat::fromUtf8(path));
        return 1;
    }
    void EndDialog(int) override {}
    ScriptCall CallScript(const std::wstring&, DISPPARAMS*, VARIANT*) override
    {
        return ScriptCall::NoScript;
    }
    void Navigate(const std::wstring&) override {}
    void GetClientSize(int& width, int& height) override { width = height = 0; }
    void Repaint() override {}
    long SendMessageToWindow(unsigned, std::uintptr_t, std::intptr_t) override { return 0; }
};

// Stands in for the settings manager: the screen's "DeviceSettingsMgr" events named
// "AddressBook.<event>" go to the page with the event in capitals, as the manager passes them on.
class BookManager : public ILogicClass {
public:
    explicit BookManager(QVR::DevSett::AddressBook& page) : page_(page) {}
    int initLogicClass(IUIManager* ui) override
    {
        ui_ = ui;
        ui->RegisterLogicClass(L"DeviceSettingsMgr", this);
        return page_.initLogicClass(ui);
    }
    int unInitLogicClass() override
    {
        page_.unInitLogicClass();
        return ui_ != nullptr ? ui_->UnRegisterLogicClass(L"DeviceSettingsMgr") : 1;
    }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t* id, const wchar_t* event, const wchar_t* data, wchar_t* result) override
    {
        const std::wstring name = event != nullptr ? event : L"";
        const std::wstring prefix = L"AddressBook.";
        if (name.rfind(prefix, 0) != 0)
            return 0;
        return page_.OnEvent(id, plat::toUpperAscii(name.substr(prefix.size())).c_str(), data, result);
    }

private:
    QVR::DevSett::AddressBook& page_;
    IUIManager* ui_ = nullptr;
};

} // namespace

// Runs until stdin closes or two minutes pass.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The loading dialog is the only window; closing it must not end the program.
    app.setQuitOnLastWindowClosed(false);
    const bool legacy = argc > 1 && std::string(argv[1]) == "legacy";
    const char* pages = std::getenv("QVR_ADDRESSBOOK_PAGES");
    if (pages == nullptr)
        return 2;

    // The simulated device with an empty user-based book.
    qvrtest::LoopbackAddress address;
    devsim::Options o;
    o.ip = address.ip();
    o.rawPort = 0;
    devsim::Description d;
    d.model = "QVR T100";
    devsim::Device device(d, o);
    devsim::AddressBookSim book;
    abtest::UserSpec spec;
    book.setUserBook(abtest::simUserBook(spec));
    book.setPhoneBookCsv("QVR T100 Series,,\r\n\r\nIndex,Name,Tel Number/Group Number\r\nS000,Alice,T0123\r\n"
                         "S001,,T\r\nS002,,T\r\nS003,,T\r\nG001,,T\r\nG002,,T\r\n");
    book.attach(device);
    device.start();

    UIManager* ui = UIManager::Instance();
    fs::path program = fs::temp_directory_path() / "program";
    fs::create_directories(program / "HTML Layouts");
    std::ofstream(program / "HTML Layouts" / "index.html") << "page";
    ui->SetProgramFolder(program);
    if (ui->Initialize(0) != 1)
        return 3;
    ui->SetMessageBoxTestHook([](const std::wstring& text, unsigned) {
        record("message", plat::toUtf8(text));
        return UIManager::kIdYes;
    });
    const fs::path scripts = plat::toUtf8(FileUtil::GetAllUsersFolder()) + "/UIScripts";
    fs::create_directories(scripts);
    for (const auto& f : fs::directory_iterator(pages))
        fs::copy_file(f.path(), scripts / f.path().filename(), fs::copy_options::overwrite_existing);

    DeviceData selected;
    selected.uniqueid = 7;
    selected.status = 2;
    selected.isusb = 0;
    selected.isqvrsupported = 1;
    selected.ipaddress = plat::fromUtf8(o.ip);
    selected.modelname = L"QVR T100";
    selected.deviceid = L"MFG:QVR;MDL:QVR T100;";
    ui->SetSelectedDevice(selected);

    BridgeServer server(scripts, {scripts});
    if (!server.Start())
        return 1;
    FileBrowserScreen fileBrowser;
    ui->RegisterLogicClass(L"qvrfilebrowser", &fileBrowser);
    ui->SetPopupFactory([&server](UIManager& m, const CQVRPopupArgs& a) -> std::unique_ptr<CQVRPopupDlg> {
        if (a.screenId == L"qvrfilebrowser")
            return std::make_unique<FileBrowserAnswer>(m, a);
        return std::make_unique<qvrtest::BridgePopup>(m, a, server);
    });
    QVR::DevSett::AddressBook page;
    BookManager mgr(page);
    mgr.initLogicClass(ui);
    page.SetDocumentOpener([](const std::wstring& path) { record("opened", plat::toUtf8(path)); });
    wchar_t answer[2560] = {};
    const std::wstring document = L"<root><QVRInfo>" +
                                  (legacy ? abtest::legacyDirectory() : abtest::userDirectory()) +
                                  L"</QVRInfo></root>";
    page.OnEvent(L"DeviceSettingsMgr", L"PAGE_LOAD", document.c_str(), answer);

    BridgeView view(server, "main");
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = ui->GetDispatch();
    hooks.takeNavigation = [ui] { return ui->TakeNavigationPermission(); };
    server.RegisterView("main", hooks);
    ui->RegisterHtmlView(&view);
    ui->NaviageToUrl(L"AddressBook.xml");

    // The names the device holds, after each write it took.
    std::size_t writes = 0;
    std::string csv = book.phoneBookCsv();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (std::string now = book.phoneBookCsv(); now != csv) {
            csv = now;
            std::string line;
            for (char c : now)
                line += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
            record("posted", line);
        }
        std::size_t now = book.userWrites().size();
        if (now == writes)
            return;
        writes = now;
        std::string names;
        for (const std::string& r : book.userBook().records)
            names += std::string(r.c_str() + 2, strnlen(r.c_str() + 2, 20)) + "|";
        record("stored", names);
    });
    poll.start(50);
    // "refuse-writes" has the device answer each write with a failure, "take-writes" takes them again.
    auto input = qvrtest::onStdinLines(app, [&book](const std::string& line) {
        if (line == "refuse-writes" || line == "take-writes") {
            book.setStatus(line == "refuse-writes" ? 1 : 0);
            record("device", line);
        }
    });
    QTimer::singleShot(qvrtest::browserTestMs(120000), &app, &QCoreApplication::quit);
    int rc = app.exec();
    ui->ForgetHtmlView(&view);
    ui->SetPopupFactory({});
    ui->UnRegisterLogicClass(L"qvrfilebrowser");
    mgr.unInitLogicClass();
    ui->SetMessageBoxTestHook({});
    ui->UnInitialize(0);
    book.stop();
    device.stop();
    UIManager::DestroyInstance();
    return rc;
}
