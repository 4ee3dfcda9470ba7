// The home frame: its fixed size, its place kept in UIData.xml, and the private messages turned
// into page calls on the UI thread.
#include "home/CHomeMainFrm.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FreshList.h"
#include "UIManager.h"
#include "ViewHost.h"
#include "devicelist/DeviceList.h"
#include "home/CDeviceListHomeView.h"
#include "plat/text.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/qtapp.h"
#include "uimanager/HtmlView.h"
#include "uimanager/MainWindowEvent.h"

namespace {

// Records the script calls of the main view with their arguments in call order.
class RecordingView : public IHtmlView {
public:
    ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT*) override
    {
        std::wstring call = method;
        for (UINT i = params ? params->cArgs : 0; i > 0; --i)
            call += L"|" + params->rgvarg[i - 1].bstrVal.str();
        calls.push_back(call);
        return ScriptCall::Done;
    }
    void Navigate(const std::wstring&) override {}
    void GetClientSize(int& w, int& h) override { w = h = 0; }
    void Repaint() override {}
    std::vector<std::wstring> calls;
};

std::filesystem::path positionFile()
{
    return plat::toUtf8(CHomeMainFrm::PositionFile());
}

// The UI manager in a mode with the recording view as that mode's view.
struct Mode {
    explicit Mode(int mode, RecordingView& view)
    {
        UIManager::Instance()->EnterUIMode(mode);
        UIManager::Instance()->RegisterHtmlView(&view);
    }
    ~Mode() { UIManager::Instance()->EnterUIMode(1); }
};

} // namespace

TEST(HomeFrame, FixedSizeCentredWithoutSavedPlace)
{
    qvrtest::qtApp();
    std::filesystem::remove(positionFile());
    CHomeMainFrm frame;
    EXPECT_EQ(frame.size(), QSize(618, 565));
    EXPECT_EQ(frame.minimumSize(), frame.maximumSize());
    EXPECT_FALSE(frame.windowFlags() & Qt::WindowMaximizeButtonHint);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(frame.Rect().left, (screen.width() - 618) / 2);
    EXPECT_EQ(frame.Rect().top, (screen.height() - 565) / 2);
    EXPECT_EQ(frame.objectName(), QStringLiteral("CHomeMainFrm"));
    frame.show();
    QDir().mkpath(QStringLiteral(QVR_SCREENSHOT_DIR));
    frame.grab().save(QStringLiteral(QVR_SCREENSHOT_DIR "/home-frame.png"));
}

TEST(HomeFrame, SavedPlaceReadByExactNamesAndWrittenBackAtClose)
{
    qvrtest::qtApp();
    FreshList fresh;
    std::filesystem::create_directories(positionFile().parent_path());
    std::ofstream(positionFile()) << "<appstates><advanced_postion left=\"1\" top=\"2\"/>"
                                  << "<home_postion Left=\"999\" left=\"40\" top=\"30\"/></appstates>";
    {
        CHomeMainFrm frame;
        EXPECT_EQ(frame.Rect().left, 40);
        EXPECT_EQ(frame.Rect().top, 30);
        EXPECT_EQ(frame.Rect().right, 0);
        EXPECT_EQ(frame.Rect().bottom, 0);
        frame.show();
        frame.move(70, 60);
        QCoreApplication::processEvents();
        frame.close();
    }
    std::stringstream text;
    text << std::ifstream(positionFile()).rdbuf();
    EXPECT_NE(text.str().find("<advanced_postion left=\"1\" top=\"2\"/>"), std::string::npos) << text.str();
    // The next frame (the next run) starts where this one was closed.
    CHomeMainFrm again;
    EXPECT_EQ(again.Rect().left, 70) << text.str();
    EXPECT_EQ(again.Rect().top, 60) << text.str();
}

TEST(HomeFrame, StatusMessageCallsThePageOnlyInTheHomeMode)
{
    qvrtest::qtApp();
    CHomeMainFrm frame;
    RecordingView view;
    struct Case {
        int status;
        const wchar_t* word;
    } cases[] = {{5, L"na"}, {4, L"error"}, {3, L"warning"}, {2, L""}, {0, L""}};
    {
        Mode home(2, view);
        for (const Case& c : cases) {
            MainWindowEvent e(CHomeMainFrm::kUpdateDeviceStatus, c.status, 7);
            QCoreApplication::sendEvent(&frame, &e);
        }
    }
    const std::vector<std::wstring> expected = {L"updateDeviceStatus|7|na", L"updateDeviceStatus|7|error",
                                                L"updateDeviceStatus|7|warning", L"updateDeviceStatus|7|",
                                                L"updateDeviceStatus|7|"};
    EXPECT_EQ(view.calls, expected);
    RecordingView advanced;
    Mode other(1, advanced);
    MainWindowEvent e(CHomeMainFrm::kUpdateDeviceStatus, 3, 7);
    QCoreApplication::sendEvent(&frame, &e);
    EXPECT_TRUE(advanced.calls.empty());
}

TEST(HomeFrame, ReloadAndRefreshPushTheListIntoThePage)
{
    qvrtest::qtApp();
    FreshList fresh;
    CHomeMainFrm frame;
    RecordingView view;
    Mode home(2, view);
    CDeviceListHomeView::Instance()->initLogicClass(UIManager::Instance());
    PrinterInfo p;
    p.uniqueid = 4;
    p.ipaddress = L"127.0.0.4";
    p.fullmodelname = L"QVR M4";
    p.status = 5;
    DeviceList::CreateInstance()->SetInactiveDeviceList({p});
    MainWindowEvent reload(CHomeMainFrm::kReloadDeviceList, 0, 0);
    QCoreApplication::sendEvent(&frame, &reload);
    ASSERT_EQ(view.calls.size(), 1u);
    EXPECT_EQ(view.calls[0].substr(0, 18), L"RefreshDeviceList|");
    EXPECT_NE(view.calls[0].find(L"uniqueid=\"4\""), std::wstring::npos);
    // wParam 0 and lParam 0: at once and without a question; a running pass is told to stop.
    int asked = 0;
    UIManager::Instance()->SetMessageBoxTestHook([&](const std::wstring&, unsigned) { return ++asked, 7; });
    DeviceList::CreateInstance()->SetHomeRefreshFlag();
    MainWindowEvent refresh(CHomeMainFrm::kRefreshDeviceList, 0, 0);
    QCoreApplication::sendEvent(&frame, &refresh);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(DeviceList::CreateInstance()->GetHomeRefreshFlag());
    EXPECT_EQ(view.calls.size(), 2u);
    // lParam 1: asked first; No leaves the list and the page alone and tells how to refresh.
    MainWindowEvent ask(CHomeMainFrm::kRefreshDeviceList, 1, 0);
    QCoreApplication::sendEvent(&frame, &ask);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(view.calls.size(), 2u);
    UIManager::Instance()->SetMessageBoxTestHook({});
    CDeviceListHomeView::Instance()->unInitLogicClass();
}

// The home view that ends takes itself out of the UI manager, though the mode had left home
// first: a script call of the home mode afterwards finds no view.
TEST(HomeFrame, AnEndedHomeViewIsNoLongerReached)
{
    qvrtest::qtApp();
    FreshList fresh;
    ASSERT_TRUE(ViewHost::Instance()->Start(std::filesystem::temp_directory_path(), {}));
    UIManager* ui = UIManager::Instance();
    {
        CHomeMainFrm frame;
        ASSERT_NE(ui->GetHtmlView(), nullptr) << "the home view is the home mode's";
        ui->LeaveUIMode(2);
        ui->EnterUIMode(1);
    }
    ui->EnterUIMode(2);
    EXPECT_EQ(ui->GetHtmlView(), nullptr);
    VARIANT result;
    EXPECT_EQ(ui->callJavaScript(L"refreshDeviceList", nullptr, &result, L"main"), FALSE);
    ui->EnterUIMode(1);
    ViewHost::DestroyInstance();
}

TEST(HomeFrame, TakesTheQvrSkinOfTheConfiguredSkinFolder)
{
    qvrtest::qtApp();
    const std::filesystem::path dir = qvrtest::currentHome().root() / "Skins";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "QVR.ini") << "[Button]\nBackColor=255,255,255\n";
    FreshList fresh(uiSection("<appdata><title>Home Title</title><skinfolder>" + dir.string() +
                              "</skinfolder><skinfilename>QVR.cjstyles</skinfilename></appdata>"));
    CHomeMainFrm frame;
    EXPECT_TRUE(frame.IsSkinned());
    EXPECT_NE(frame.styleSheet().indexOf(QStringLiteral("QPushButton")), -1)
        << frame.styleSheet().toStdString();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Home Title"));
    FreshList none;
    CHomeMainFrm plain;
    EXPECT_FALSE(plain.IsSkinned());
}

TEST(HomeFrame, SavedDevicesAnswerWithBothListsBehindTheLoadingDialog)
{
    qvrtest::qtApp();
    FreshList fresh;
    DeviceList* list = DeviceList::CreateInstance();
    list->SetInitialLoadDone(); // filled before, as by the advanced screen
    PrinterInfo a;
    a.uniqueid = 11;
    a.ipaddress = L"127.0.0.11";
    a.fullmodelname = L"Answering";
    a.status = 2;
    PrinterInfo s = a;
    s.uniqueid = 12;
    s.fullmodelname = L"Silent";
    s.status = 5;
    list->SetActiveDeviceList({a});
    list->SetInactiveDeviceList({s});
    CDeviceListHomeView* home = CDeviceListHomeView::Instance();
    home->initLogicClass(UIManager::Instance());
    std::vector<wchar_t> answer(10240, 0);
    home->OnEvent(L"devicelisthomeview", L"loadoffline", L"", answer.data());
    const std::wstring xml = answer.data();
    EXPECT_NE(xml.find(L"uniqueid=\"11\""), std::wstring::npos) << plat::toUtf8(xml);
    EXPECT_LT(xml.find(L"uniqueid=\"11\""), xml.find(L"uniqueid=\"12\""));
    EXPECT_EQ(UIManager::Instance()->IsLoadingDialogOpen(), 0);
    home->unInitLogicClass();
}

TEST(HomeFrame, UnchangedSpoolerListAndHandedOverCommandLines)
{
    qvrtest::qtApp();
    FreshList fresh;
    qvrtest::CupsLab lab(DEVICELIST_SPOOLER_FIXTURES "/calder.ppd"); // an empty spooler of the test's own
    ASSERT_TRUE(lab.started()) << lab.log();
    CHomeMainFrm frame;
    RecordingView view;
    Mode home(2, view);
    CDeviceListHomeView::Instance()->initLogicClass(UIManager::Instance());
    MainWindowEvent unchanged(CHomeMainFrm::kRefreshDeviceList, 0, 1);
    QCoreApplication::sendEvent(&frame, &unchanged);
    EXPECT_TRUE(view.calls.empty());
    int taken = 0;
    frame.SetRequestHandler([&] { ++taken; });
    MainWindowEvent pending(CHomeMainFrm::kPendingCommandLine, 0, 0);
    QCoreApplication::sendEvent(&frame, &pending);
    EXPECT_EQ(taken, 1);
    CDeviceListHomeView::Instance()->unInitLogicClass();
}
