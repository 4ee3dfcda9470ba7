// The order link handed to the desktop's browser (a stand-in first on PATH that notes each address):
// only a web address is, also when the user clicks it on the screen in the program's own web view.
#include "ordersupply/COrderSupplies_isolatedApp.h"
#include "ordersupply/CQVRPopupDlg.h"
#include "ordersupply/UIManager.h"

#include "SuppliesApplication.h"
#include "SuppliesTestSupport.h"
#include "ViewHost.h"
#include "WebViews.h"

#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "qvrtest/pumpuntil.h"

#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>

// The web engine's own page teardown frees an object of its with a size other than it was made
// with (inside libQt6WebEngineCore); this program hosts the engine, so that check is off here.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

using namespace supplies_test;
using namespace OrderSupply;

namespace {

// What a script in the view answers, as text; empty after 10 s without an answer.
std::string evaluate(QWebEngineView* view, const QString& script)
{
    // The page may answer after the wait, up to its end.
    struct Answer {
        bool done = false;
        QString text;
    };
    auto answer = std::make_shared<Answer>();
    view->page()->runJavaScript(script, [answer](const QVariant& v) {
        answer->text = v.toString();
        answer->done = true;
    });
    qvrtest::PumpUntil([&] { return answer->done; }, 10);
    return answer->text.toStdString();
}

// The lines of a file.
std::vector<std::string> linesOf(const fs::path& p)
{
    std::istringstream in(readFile(p));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A left click in the middle of the order link, as the user's mouse gives it.
void clickOrderLink(QWebEngineView* web)
{
    const std::string at =
        evaluate(web, QStringLiteral("(() => { const r = document.getElementById('order')"
                                     ".getBoundingClientRect(); return Math.round(r.x + "
                                     "r.width / 2) + ',' + Math.round(r.y + r.height / 2); })()"));
    const std::size_t comma = at.find(',');
    ASSERT_NE(comma, std::string::npos) << at;
    QWidget* target = web->focusProxy() != nullptr ? web->focusProxy() : web;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(std::stoi(at), std::stoi(at.substr(comma + 1))));
}

// The desktop's opener: a stand-in first on PATH that notes each address it is given in the file
// answered.
fs::path useRecordingOpener()
{
    const fs::path home = qvrtest::currentHome().root();
    const fs::path opened = home / "opened.txt";
    writeFile(home / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.string() + "'\n");
    fs::permissions(home / "bin" / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", ((home / "bin").string() + ":" + path).c_str(), 1);
    return opened;
}

class OrderLinkWebView : public SuppliesWindows {};

} // namespace

TEST_F(OrderLinkWebView, OnlyWebAddressesAreHandedOn)
{
    const fs::path opened = useRecordingOpener();
    struct Case {
        const char* link;
        bool opens;
    } cases[] = {
        {"https://shop.example/toner?a=1&b=2", true},
        {"HTTP://shop.example/upper", true},
        {"http:shop.example", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://shop.example/toner", false},
        {"mailto:shop@example.com", false},
        {"", false},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(COrderSupplies_isolatedApp::OpenOrderLink(QUrl(QString::fromUtf8(c.link))), c.opens)
            << c.link;
        if (c.opens)
            expected.push_back(QUrl(QString::fromUtf8(c.link)).toString(QUrl::FullyEncoded).toStdString());
    }
    // The openers are not waited for: their notes come once each ran, in either order.
    qvrtest::PumpUntil([&] { return linesOf(opened).size() >= expected.size(); }, 10);
    std::vector<std::string> noted = linesOf(opened);
    std::sort(noted.begin(), noted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(noted, expected);
}

// An opener that ends reporting a failure (a desktop browser run as root may refuse to start) is
// told in a box on the program's loop; the link's handler does not wait for it.
TEST_F(OrderLinkWebView, AnOpenerThatFailsIsToldWithoutAWait)
{
    const fs::path home = qvrtest::currentHome().root();
    useRecordingOpener();
    writeFile(home / "bin" / "xdg-open", "#!/bin/sh\nsleep 1\nexit 3\n");
    fs::permissions(home / "bin" / "xdg-open", fs::perms::owner_all);
    std::vector<std::wstring> boxes;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        boxes.push_back(box.text().toStdWString());
        return 1;
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(
        COrderSupplies_isolatedApp::OpenOrderLink(QUrl(QStringLiteral("https://shop.example/toner"))));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_TRUE(qvrtest::PumpUntil([&] { return !boxes.empty(); }, 10));
    DialogHook<QVRMessageBox>::Set({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              L"The desktop could not open https://shop.example/toner. A desktop browser may refuse "
              L"to start for the root user.");
}

TEST_F(OrderLinkWebView, ClickedInTheProgramsView)
{
    const fs::path home = qvrtest::currentHome().root();
    const fs::path opened = useRecordingOpener();
    auto device = NetworkDevice::standard("X100", "04 00 00 00 0A 14 1E 28");
    saveDeviceList(entry("Lab", "X100", device->ip()));
    const fs::path program = home / "program";
    fs::create_directories(program / "HTML Layouts");
    fs::copy(layoutFolder(), program / "HTML Layouts",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    UIManager::Instance()->SetProgramFolder(program);
    InstallWebViews(*ViewHost::Instance());
    std::vector<std::string> handed;
    ViewHost::Instance()->SetNewWindowHandler([&](const QUrl& url) {
        handed.push_back(url.toString().toStdString());
        COrderSupplies_isolatedApp::OpenOrderLink(url);
    });

    QWebEngineView* web = nullptr;
    std::string levels;
    QTimer shown;
    shown.setInterval(50);
    QObject::connect(&shown, &QTimer::timeout, [&] {
        QWidget* screen = QApplication::activeModalWidget();
        if (screen == nullptr)
            return;
        shown.stop();
        web = screen->findChild<QWebEngineView*>();
        const bool loaded =
            web != nullptr &&
            qvrtest::PumpUntil(
                [&] {
                    return evaluate(web, QStringLiteral("document.getElementById('order') ? "
                                                        "document.getElementById('order').href : ''")) ==
                           "http://127.0.0.1/order";
                },
                60);
        EXPECT_TRUE(loaded) << (web != nullptr ? web->url().toString().toStdString() : "no web view");
        if (loaded) {
            levels = evaluate(web, QStringLiteral("Array.from(document.querySelectorAll('#toners .level'))"
                                                  ".map((e) => e.textContent).join(',')"));
            // The engine paints its frame a moment after the page's layout.
            qvrtest::PumpUntil([] { return false; }, 1);
            screen->grab().save(QStringLiteral(QVR_SCREENSHOTS "/ordersupplies-webview.png"));
            clickOrderLink(web);
            qvrtest::PumpUntil([&] { return linesOf(opened).size() == 1; }, 20);
            // Links the page was given that are no web addresses: the web view hands some of them on
            // (the engine itself stops a file's), the program opens none.
            for (const char* other :
                 {"ftp://shop.example/toner", "mailto:shop@example.com", "file:///etc/passwd"}) {
                const std::size_t before = handed.size();
                evaluate(web, QStringLiteral("document.getElementById('order').href = '%1'").arg(other));
                clickOrderLink(web);
                qvrtest::PumpUntil([&] { return handed.size() > before; }, 2);
            }
            evaluate(web,
                     QStringLiteral("document.getElementById('order').href = 'https://shop.example/again'"));
            clickOrderLink(web);
            qvrtest::PumpUntil([&] { return linesOf(opened).size() >= 2; }, 20);
        }
        UIManager::Instance()->SendMessageToScreen(L"OrderSupplies", CQVRPopupDlg::kClose, 0, 0);
    });
    shown.start();
    COrderSupplies_isolatedApp app({}, program / "Calder.OrderSupplies.exe");
    app.InitInstance();
    app.ExitInstance();
    EXPECT_TRUE(app.Showed());
    EXPECT_EQ(levels, "10,20,30,40");
    EXPECT_EQ(linesOf(opened),
              (std::vector<std::string>{"http://127.0.0.1/order", "https://shop.example/again"}));
    EXPECT_NE(std::find(handed.begin(), handed.end(), "ftp://shop.example/toner"), handed.end());
    EXPECT_NE(std::find(handed.begin(), handed.end(), "mailto:shop@example.com"), handed.end());
}
