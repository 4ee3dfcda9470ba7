// The wizard's window driven as a user does: hover balloons on the home page and the frame, the
// first start's search hint, closing while a scan runs, the sleep block and the help file.
#include "CAxDialogTool.h"
#include "CLumoDialog.h"
#include "CLumoWizard.h"
#include "LumoBalloon.h"
#include "WizardLab.h"
#include "launchprobe/control.h"
#include "lumora/standins.h"
#include "plat/registry.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/login1stub.h"
#include "qvrtest/pumpuntil.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace {

namespace sd = lumora::standin;
using launchprobetest::LaunchLog;
using lumotest::Lab;

constexpr wchar_t kBootKey[] = L"SOFTWARE\\Calder\\Lumora\\Boot\\";

// Runs the Qt loop a little, so the tip timers look at the clock.
void pump()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(80);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The mouse moved onto a point of the widget (its centre when none is given).
void hover(QWidget* w, std::optional<QPoint> at = std::nullopt)
{
    const QPoint local = at.value_or(w->rect().center());
    QWidget* top = w->window();
    const QPoint global = w->mapToGlobal(local);
    const QPoint inWindow = top->mapFromGlobal(global);
    QMouseEvent move(QEvent::MouseMove, inWindow, inWindow, global, Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(top->windowHandle(), &move);
}

bool called(const std::wstring& call)
{
    const auto& calls = sd::Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        sd::Reset();
        sd::RegisterClasses();
        open();
    }
    void TearDown() override
    {
        wizard.reset();
        sd::UnregisterClasses();
        sd::Reset();
    }
    // A wizard (again), shown with its home page.
    void open()
    {
        wizard.reset();
        wizard = std::make_unique<lumo::CLumoWizard>();
        ASSERT_TRUE(wizard->InitDialog());
        wizard->show();
        home = static_cast<lumo::CLumoDialog*>(wizard->TopPage().get());
        pump();
    }
    void set(const CLSID& engine, const wchar_t* key, VARIANT v)
    {
        sd::Engine(engine)->Write(key, &v);
        wizard->Update(static_cast<DWORD>(wizard->Handle()), 1, 0);
    }
    void wait(std::uint64_t ms)
    {
        clock->advance(ms);
        pump();
    }
    QPushButton* homeButton(int id) { return home->Window()->findChild<QPushButton*>(QString::number(id)); }
    QAbstractButton* frameButton(int id)
    {
        return wizard->findChild<QAbstractButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
    }
    lumo::LumoBalloon* homeTip()
    {
        return home->Window()->findChild<lumo::LumoBalloon*>(QStringLiteral("tip"));
    }

    Lab lab{"en-US"};
    qvrtest::ScopedFakeClock clock;
    std::unique_ptr<lumo::CLumoWizard> wizard;
    lumo::CLumoDialog* home = nullptr;
};

TEST_F(Window, ADisabledFunctionExplainsItselfAfterASecondWhileTheMouseRestsOnIt)
{
    lumo::LumoBalloon* tip = homeTip();
    ASSERT_NE(tip, nullptr);
    QPushButton* quick = homeButton(2051);
    ASSERT_FALSE(quick->isEnabled());
    hover(quick);
    wait(999);
    EXPECT_FALSE(tip->isVisible());
    wait(1);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->Text().toStdWString(), lumo::LoadString(3051));
    EXPECT_EQ(tip->pos(), quick->mapToGlobal(QPoint(0, quick->height())) + QPoint(10, -24));
    lumotest::screenshot(wizard.get(), tip, "lumowizard_tip");

    // On the balloon it stays past nine seconds; on the page's background it goes at once.
    hover(tip);
    wait(9000);
    EXPECT_TRUE(tip->isVisible());
    hover(home->Window(), QPoint(3, 3));
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(home->Tool()->CurrentTool(), 0);

    // Left alone on the control it goes after nine seconds.
    hover(homeButton(2052));
    wait(1000);
    EXPECT_TRUE(tip->isVisible());
    wait(7999);
    EXPECT_TRUE(tip->isVisible());
    wait(1);
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(Window, TheHotButtonIsTheEnabledOneUnderTheMouse)
{
    lumo::CAxDialogTool* tool = home->Tool();
    ASSERT_NE(tool, nullptr);
    hover(homeButton(2054));
    EXPECT_EQ(tool->Hot(), homeButton(2054));
    const QImage hot = homeButton(2054)->grab().toImage();
    hover(homeButton(2051)); // disabled: not hot
    EXPECT_EQ(tool->Hot(), nullptr);
    EXPECT_NE(homeButton(2054)->grab().toImage(), hot);
    // A control without a text gets no balloon.
    hover(frameButton(2001)->isVisible() ? frameButton(2001) : wizard->findChild<QWidget*>("2007"));
    wait(1000);
    EXPECT_FALSE(wizard->Tool()->Balloon()->isVisible());
}

TEST_F(Window, HidingThePageHidesItsTipAndStopsTheTimers)
{
    set(lumora::CLSID_ScanEngine, L"scan.init", VARIANT(true));
    lumo::LumoBalloon* tip = homeTip();
    hover(homeButton(2051));
    wait(1000);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->Text().toStdWString(), lumo::LoadString(2051));
    homeButton(2051)->click();
    ASSERT_EQ(wizard->PageCount(), 2u);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(home->Tool()->CurrentTool(), 0);
    wait(1000);
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(Window, TheReinstallLinkStartsTheSendersInstaller)
{
    LaunchLog log;
    LaunchLog::install(lumo::ProgramFolder() / "LumoSenderInstall.exe");
    wizard->Update(static_cast<DWORD>(wizard->Handle()), 1, 0);
    ASSERT_FALSE(homeButton(2053)->isEnabled());
    lumo::LumoBalloon* tip = homeTip();
    hover(homeButton(2053));
    wait(1000);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->Text().toStdWString(), lumo::LoadString(3056));
    auto* text = tip->findChild<QLabel*>(QStringLiteral("text"));
    ASSERT_TRUE(text->text().contains(QStringLiteral("<a href=")));
    emit text->linkActivated(QStringLiteral("link"));
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(home->Tool()->CurrentTool(), 0);
    const auto starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "LumoSenderInstall.exe");
    EXPECT_TRUE(starts[0].args.empty());
}

TEST_F(Window, ClosingWhileAScanRunsAsksAndNoKeepsTheWindow)
{
    const std::wstring question = L"Message 4 " + lumo::LoadString(106);
    // Nothing running: it closes without a question.
    wizard->close();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_FALSE(called(question));

    open();
    set(lumora::CLSID_ScanEngine, L"scan.init", VARIANT(true));
    set(lumora::CLSID_ScanEngine, L"scan.busy", VARIANT(true));
    sd::SetMessageAnswer(7);
    wizard->close();
    EXPECT_TRUE(called(question));
    EXPECT_TRUE(wizard->isVisible());
    // Esc is no way out.
    wizard->reject();
    EXPECT_TRUE(wizard->isVisible());

    // A close command on a balloon reaches the wizard, which asks too.
    sd::Calls().clear();
    lumo::LumoBalloon* tip = homeTip();
    hover(homeButton(2054));
    wait(1000);
    ASSERT_TRUE(tip->isVisible());
    tip->close();
    EXPECT_FALSE(tip->isVisible());
    ASSERT_TRUE(qvrtest::PumpUntil([&] { return called(question); }, 5));
    EXPECT_TRUE(wizard->isVisible());
    sd::SetMessageAnswer(6);
    tip->show();
    tip->close();
    EXPECT_TRUE(qvrtest::PumpUntil([&] { return !wizard->isVisible(); }, 5));
}

TEST_F(Window, TheSearchHintOfTheFirstStartStaysAwayOnceItsButtonClosedIt)
{
    lumo::LumoBalloon* hint = wizard->SearchHint();
    ASSERT_NE(hint, nullptr);
    QAbstractButton* search = frameButton(2004);
    ASSERT_TRUE(hint->isVisible());
    EXPECT_TRUE(wizard->HintShown());
    EXPECT_EQ(search->text(), QStringLiteral("Search"));
    EXPECT_EQ(hint->pos(), search->mapToGlobal(search->rect().center()));
    EXPECT_EQ(hint->findChild<QLabel*>("title")->text(), QStringLiteral("Search"));
    EXPECT_EQ(hint->Text().toStdWString(), lumo::LoadString(2004));
    VARIANT tool;
    ASSERT_EQ(sd::Engine(lumora::CLSID_ScanEngine)->Read(L"base.tool", &tool, nullptr), S_OK);
    EXPECT_EQ(tool.lVal, 1);
    lumotest::screenshot(wizard.get(), hint, "lumowizard_search_hint");

    // Pressing a button takes the hint away for this run only.
    search->click();
    EXPECT_TRUE(called(L"ScanEngine Exec 2204"));
    EXPECT_FALSE(hint->isVisible());
    EXPECT_FALSE(wizard->HintShown());
    open();
    ASSERT_TRUE(wizard->SearchHint()->isVisible());
    // Its close button stores that it is not wanted.
    wizard->SearchHint()->findChild<QToolButton*>("close")->click();
    EXPECT_FALSE(wizard->SearchHint()->isVisible());
    plat::RegKey boot;
    ASSERT_EQ(boot.open(HKEY_CURRENT_USER, kBootKey, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(boot.getDword(L"boot.ignore.search"), 2u);
    open();
    EXPECT_FALSE(wizard->HintShown());
    EXPECT_FALSE(wizard->SearchHint()->isVisible());
    // Func1 has its own tip now, and so have the frame's buttons.
    lumo::LumoBalloon* tip = wizard->Tool()->Balloon();
    hover(frameButton(2004));
    wait(1000);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->Text().toStdWString(), lumo::LoadString(2004));
    hover(frameButton(2002));
    wait(1000);
    EXPECT_EQ(tip->Text().toStdWString(), lumo::LoadString(2002));
    EXPECT_FALSE(wizard->windowIcon().isNull());
    EXPECT_TRUE(wizard->windowIcon().availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(wizard->windowIcon().availableSizes().contains(QSize(32, 32)));
}

// A suspend request is refused while a block inhibitor on sleep is held.
bool suspendRefused(const qvrtest::Login1Stub& login)
{
    for (const std::string& held : login.heldInhibitors())
        if (held.rfind("sleep", 0) == 0 && held.size() > 6 && held.compare(held.size() - 6, 6, ":block") == 0)
            return true;
    return false;
}

TEST_F(Window, SleepIsBlockedOnlyWhileAScanRuns)
{
    qvrtest::Login1Stub login;
    ASSERT_TRUE(login.started()) << login.error();
    EXPECT_FALSE(suspendRefused(login));
    VARIANT busy(true);
    ASSERT_EQ(sd::FireNotify(lumora::CLSID_ScanEngine, lumora::kScanComponent, L"scan.busy", &busy), S_OK);
    EXPECT_TRUE(wizard->HoldsSleepBlock());
    ASSERT_EQ(login.heldInhibitors(),
              std::vector<std::string>{"sleep:idle:LumoWizard:A scan is running:block"});
    EXPECT_TRUE(suspendRefused(login));
    // Told again, it still holds one.
    sd::FireNotify(lumora::CLSID_ScanEngine, lumora::kScanComponent, L"scan.busy", &busy);
    EXPECT_EQ(login.heldInhibitors().size(), 1u);
    VARIANT idle(false);
    sd::FireNotify(lumora::CLSID_ScanEngine, lumora::kScanComponent, L"scan.busy", &idle);
    EXPECT_FALSE(wizard->HoldsSleepBlock());
    EXPECT_TRUE(qvrtest::PumpUntil([&] { return !suspendRefused(login); }, 10));
    // A wizard that ends during a scan lets go as well.
    sd::FireNotify(lumora::CLSID_ScanEngine, lumora::kScanComponent, L"scan.busy", &busy);
    EXPECT_TRUE(suspendRefused(login));
    wizard.reset();
    EXPECT_TRUE(qvrtest::PumpUntil([&] { return login.heldInhibitors().empty(); }, 10));
}

TEST_F(Window, HelpOpensTheLanguagesHelpFileOnTheDesktop)
{
    LaunchLog log;
    const std::filesystem::path bin = qvrtest::currentHome().tmp() / "bin";
    LaunchLog::install(bin / "xdg-open");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    Lab::language(L"English", L"en-US");
    // No file: nothing opens.
    frameButton(2003)->click();
    const std::filesystem::path file = lumo::ProgramFolder() / "English" / "LumoHelp.chm";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "help";
    frameButton(2003)->click();
    const auto starts = log.waitFor(1);
    wizard.reset(); // joins the opener's thread
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(log.read().size(), 1u);
    EXPECT_EQ(starts[0].program, "xdg-open");
    EXPECT_EQ(starts[0].args, std::vector<std::string>{file.string()});
}

} // namespace
