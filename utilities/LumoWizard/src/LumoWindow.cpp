// The wizard's window as the user meets it: commands from its controls and keys, the hover balloons
// and the one-time search hint, the close confirmation, the sleep block while a scan runs and the
// help file.
#include "CLumoWizard.h"

#include <QCloseEvent>

#include "CAxDialogTool.h"
#include "CLumoAbout.h"
#include "LumoBalloon.h"
#include "LumoText.h"
#include "launch/ProgramLaunch.h"
#include "plat/path.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "platbus/login.h"

namespace lumo {
namespace {

constexpr unsigned kYesNo = 4;
constexpr int kYes = 6;

bool flag(const ComPtr<IPropertyBag>& engine, const wchar_t* key)
{
    VARIANT v;
    return engine && SUCCEEDED(engine->Read(key, &v, nullptr)) && v.vt == VT_BOOL &&
           v.boolVal != VARIANT_FALSE;
}

} // namespace

void CLumoWizard::Command(int id)
{
    ResetHintState();
    Exec(&lumora::kCommandGroup, static_cast<DWORD>(id), 0, nullptr, nullptr);
}

void CLumoWizard::ResetHintState()
{
    if (m_scanEngine) {
        VARIANT off(static_cast<LONG>(0));
        m_scanEngine->Write(L"base.tool", &off);
    }
    // The hint goes with the state that keeps it.
    HideSearchHint();
}

std::wstring CLumoWizard::TipText(int id) const
{
    if (id >= 2001 && id <= 2003)
        return LoadString(static_cast<UINT>(id));
    if (id == 2004 && !m_hintShown && m_pages.size() == 1)
        return LoadString(2004);
    return {};
}

// The buttons' balloons, and the search hint on a first start (or until it was closed by its button).
void CLumoWizard::SetUpTips()
{
    m_tool = new CAxDialogTool(this, [this](int id) { return TipText(id); });
    m_hint = new LumoBalloon(this, 300, true);
    m_hint->setObjectName(QStringLiteral("searchhint"));
    m_hint->SetTitle(QString::fromStdWString(LoadString(101)), true);
    m_hint->onClosed = [this] { SearchHintPopped(); };
    if (!m_scanEngine)
        return;
    VARIANT ignore;
    if (FAILED(m_scanEngine->Read(L"boot.ignore.search", &ignore, nullptr)) ||
        (ignore.vt == VT_UI4 ? ignore.ulVal : static_cast<ULONG>(ignore.lVal)) == 1) {
        m_hintShown = true;
        VARIANT on(static_cast<LONG>(1));
        m_scanEngine->Write(L"base.tool", &on);
        if (isVisible())
            PlaceSearchHint();
    }
}

// The hint's corner at the centre of Func1, once the window shows.
void CLumoWizard::PlaceSearchHint()
{
    if (!m_hint || !m_hintShown || !isVisible())
        return;
    QWidget* func1 = findChild<QWidget*>(QStringLiteral("2004"), Qt::FindDirectChildrenOnly);
    if (!func1)
        return;
    m_hint->SetText(m_pages.size() == 1 ? QString::fromStdWString(LoadString(2004)) : QString());
    m_hint->ShowAt(func1->mapToGlobal(func1->rect().center()));
}

void CLumoWizard::HideSearchHint()
{
    if (!m_hintShown)
        return;
    m_hint->hide();
    SearchHintPopped();
}

// The hint closed: by its own button (the hint state still set) it stays away from now on.
void CLumoWizard::SearchHintPopped()
{
    VARIANT tool;
    if (m_scanEngine && SUCCEEDED(m_scanEngine->Read(L"base.tool", &tool, nullptr)) && tool.lVal != 0) {
        VARIANT never = VARIANT::fromUI4(2);
        m_scanEngine->Write(L"boot.ignore.search", &never);
        SaveBootValues(m_scanEngine.get());
    }
    m_hintShown = false;
}

void CLumoWizard::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    PlaceSearchHint();
}

void CLumoWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    PlaceSearchHint();
}

// A window of its own, the hint does not go with the wizard by itself; it comes back when it shows.
void CLumoWizard::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (m_hint)
        m_hint->hide();
}

// Minimising and maximising are system commands too.
void CLumoWizard::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        ResetHintState();
}

void CLumoWizard::closeEvent(QCloseEvent* event)
{
    ResetHintState();
    if (!ConfirmClose()) {
        event->ignore();
        return;
    }
    event->accept();
    done(0);
}

void CLumoWizard::reject()
{
    ResetHintState();
}

// A scan or a fax under way asks first; only Yes ends.
bool CLumoWizard::ConfirmClose()
{
    const bool busy = (flag(m_scanEngine, L"scan.init") && flag(m_scanEngine, L"scan.busy")) ||
                      (flag(m_sendEngine, L"send.init") && flag(m_sendEngine, L"send.busy"));
    return !busy || AskUser(this, WindowId(this), LoadString(106), kYesNo) == kYes;
}

// While a scan runs the system neither sleeps nor idles into sleep: one block inhibitor.
void CLumoWizard::ScanBusy(bool busy)
{
    QString error;
    if (!plat::bus::login::hold(m_sleepBlock, busy, QStringLiteral("sleep:idle"),
                                QStringLiteral("LumoWizard"), QStringLiteral("A scan is running"),
                                QStringLiteral("block"), &error) &&
        busy)
        plat::trace(L"LumoWizard: no sleep block: " + error.toStdWString());
}

// The help file of the language, opened by the desktop off this thread.
void CLumoWizard::OpenHelp()
{
    plat::RegKey resources;
    if (resources.open(HKEY_LOCAL_MACHINE, kResourcesKey, KEY_READ) != ERROR_SUCCESS)
        return;
    const std::filesystem::path file =
        ProgramFolder() / plat::toPath(ChooseLanguage().value_or(L"English")) / "LumoHelp.chm";
    std::error_code ec;
    if (file.native().size() >= 260 || !std::filesystem::is_regular_file(file, ec))
        return;
    JoinHelp(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_helpOpens.push_back({std::thread([target = file.string(), done] {
                               ProgramLaunch::OpenWithDesktop(target);
                               *done = true;
                           }),
                           done});
}

// Joins the help threads that ended, or all of them.
void CLumoWizard::JoinHelp(bool all)
{
    for (auto it = m_helpOpens.begin(); it != m_helpOpens.end();) {
        if (all || *it->done) {
            it->thread.join();
            it = m_helpOpens.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace lumo
