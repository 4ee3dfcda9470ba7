// What every fax dialog shares beyond its texts: sizes scaled to the screen's DPI, the fax icon of
// the desktop's theme on the title bar, and the messages its background work ends with, delivered
// on the dialog's thread.
#pragma once

#include <plat/types.h>

#include <QIcon>
#include <QObject>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace faxui {

// The screen's DPI, read once for the process (96 until read, and when there is no screen).
class CDpiScale {
public:
    static void Init();
    static int DpiX();
    static int DpiY();
    // Sets the DPI as a screen would report it (tests).
    static void SetForTest(int dpiX, int dpiY);
};

// size * DPI / 96, rounded as MulDiv rounds.
int DpiScaleX(int size);
int DpiScaleY(int size);
void DpiScaleInPlace(int& width);
int MulDiv(int number, int numerator, int denominator);

// The theme icons of the fax dialogs: the fax printer's for the title bar and fax printers (flag
// set), the plain printer's otherwise.
void SelectSystemIcon(QString& iconName, bool faxIcon);
// Sets the window's icon from the theme: false when there is no window or the theme has no such icon.
bool SetDialogIconFromTheme(QWidget* window, const QString& iconName);
// The fax icon on the window's title bar.
bool SetDialogIconFromVersionInfo(QWidget* window);
// The journal dialog's icon.
bool SetJournalDialogIcon(QWidget* window);

// The common controls' version: every control the dialogs use is there.
struct ComCtlVersion {
    int major;
    int minor;
};
ComCtlVersion GetComCtl32Version();

// A message registered by name (the platform's registration): one number for a name in the process.
UINT RegisterWindowMessage(const wchar_t* name);
// The dialogs' own messages, registered when the module loads. No taskbar button is ever
// reported, so "TaskbarButtonCreated" never comes.
extern const UINT WMU_JOURNAL_COMPLETED;
extern const UINT WMU_RESEND_COMPLETED;
extern const UINT WMU_FAX_SENT;
extern const UINT WM_TASKBARBUTTONCREATED;

// Where background work posts its messages: a dialog connects Message to its handler and a worker
// posts from any thread; each message is delivered on the dialog's thread, after the poster went
// on, and none reaches a dialog that is gone.
class CMessageChannel : public QObject {
    Q_OBJECT
public:
    explicit CMessageChannel(QObject* parent = nullptr) : QObject(parent) {}
    // Posts the message (thread-safe).
    void Post(UINT message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // Connects the handler, run on the receiver's thread.
    template <class Receiver, class Handler> void Connect(Receiver* receiver, Handler handler)
    {
        QObject::connect(this, &CMessageChannel::Message, receiver, handler, Qt::QueuedConnection);
    }

signals:
    void Message(UINT message, quintptr wParam, qintptr lParam);
};

} // namespace faxui
