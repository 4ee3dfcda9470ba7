// DPI scaling, the dialogs' icons and their registered messages.
#include "faxcommon/WindowUtil.h"

#include <plat/msgwindow.h>

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <mutex>

namespace faxui {
namespace {

std::once_flag g_dpiOnce;
std::atomic<int> g_dpiX{96};
std::atomic<int> g_dpiY{96};

} // namespace

void CDpiScale::Init()
{
    std::call_once(g_dpiOnce, [] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            g_dpiX = qRound(screen->logicalDotsPerInchX());
            g_dpiY = qRound(screen->logicalDotsPerInchY());
        }
    });
}

int CDpiScale::DpiX()
{
    Init();
    return g_dpiX;
}

int CDpiScale::DpiY()
{
    Init();
    return g_dpiY;
}

void CDpiScale::SetForTest(int dpiX, int dpiY)
{
    std::call_once(g_dpiOnce, [] {});
    g_dpiX = dpiX;
    g_dpiY = dpiY;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = (denominator < 0 ? -denominator : denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const long long magnitude =
        ((product < 0 ? -product : product) + half) / (denominator < 0 ? -denominator : denominator);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int DpiScaleX(int size)
{
    return MulDiv(size, CDpiScale::DpiX(), 96);
}

int DpiScaleY(int size)
{
    return MulDiv(size, CDpiScale::DpiY(), 96);
}

void DpiScaleInPlace(int& width)
{
    width = DpiScaleX(width);
}

void SelectSystemIcon(QString& iconName, bool faxIcon)
{
    iconName = faxIcon ? QStringLiteral("printer-network") : QStringLiteral("printer");
}

bool SetDialogIconFromTheme(QWidget* window, const QString& iconName)
{
    if (!window || !QIcon::hasThemeIcon(iconName))
        return false;
    window->setWindowIcon(QIcon::fromTheme(iconName));
    return true;
}

bool SetDialogIconFromVersionInfo(QWidget* window)
{
    QString name;
    SelectSystemIcon(name, true);
    return SetDialogIconFromTheme(window, name);
}

bool SetJournalDialogIcon(QWidget* window)
{
    return SetDialogIconFromVersionInfo(window);
}

ComCtlVersion GetComCtl32Version()
{
    return {6, 0};
}

UINT RegisterWindowMessage(const wchar_t* name)
{
    return name ? plat::registerWindowMessage(name) : 0;
}

const UINT WMU_JOURNAL_COMPLETED = RegisterWindowMessage(L"WMU_JOURNAL_COMPLETED");
const UINT WMU_RESEND_COMPLETED = RegisterWindowMessage(L"WMU_RESEND_COMPLETED");
const UINT WMU_FAX_SENT = RegisterWindowMessage(L"WMU_FAX_SENT");
const UINT WM_TASKBARBUTTONCREATED = RegisterWindowMessage(L"TaskbarButtonCreated");

void CMessageChannel::Post(UINT message, std::uintptr_t wParam, std::intptr_t lParam)
{
    emit Message(message, static_cast<quintptr>(wParam), static_cast<qintptr>(lParam));
}

} // namespace faxui
