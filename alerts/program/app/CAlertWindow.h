// The alert window of one device: its page file (AlertWindow.xml's level element for the device's
// state), shown in the bottom-right corner on the bridge view "popup:alert.<n>". The window's own
// executive reads the device on the window's thread; the view lives on the GUI thread and is
// driven by queued calls, so neither waits for the other. Page events answer at once and run on
// the window's thread.
#pragma once

#include <atomic>

#include <QPointer>
#include <QWidget>
#include <memory>
#include <mutex>
#include <string>

#include "alertcore/Dispatch.h"
#include "alertcore/EventExecutive.h"
#include "alertcore/IAlert.h"
#include "uimanager/HtmlView.h"

class CWebPane;

namespace Alert {

class AlertThread;
class CAlertWindow;

// The window on the GUI thread.
class AlertWindowView : public QWidget {
public:
    static constexpr int kRightGap = 2;
    static constexpr int kBottomGap = 30;
    static constexpr int kDefaultWidth = 320;
    static constexpr int kDefaultHeight = 240;

    AlertWindowView(QString view, IDispatch* dispatch, std::function<void()> onClose);
    // Loads the page (allowed once per call).
    void Load(const std::wstring& page);
    // The page has loaded: its size (320 x 240 without one) kept at the bottom-right corner and
    // its title.
    void OnDocumentComplete(const std::wstring& title, int width, int height);
    const QString& ViewName() const { return view_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Place();
    void ReportLoad();

    QString view_;
    CWebPane* pane_ = nullptr;
    bool navigationAllowed_ = false;
    std::function<void()> onClose_;
};

class CAlertWindow : public IAlert {
public:
    // The template path; an empty executive.
    CAlertWindow();
    // The view goes on the GUI thread.
    ~CAlertWindow();
    CAlertWindow(const CAlertWindow&) = delete;
    CAlertWindow& operator=(const CAlertWindow&) = delete;

    // On the window's thread: the executive opens the device, the page file is written: 0.
    int Initialize(EventExecutive::Event event, AlertThread* thread);
    // Writes the page file from the device's state: 0.
    int UpdateXML();
    // Loads the page anew: 1.
    int RefreshPage();
    // Creates and shows the view (queued to the GUI thread).
    void Create();
    void Show();
    void Hide();
    void Destroy();

    // From the page (GUI thread): "UPDATE_STATUS" answers the last status text and checks anew on
    // the window's thread; "OnClose", "OnTroubleShoot" and "OnOrderSupply" run there: 1.
    int onExternalEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data,
                        wchar_t* result) override;
    // Runs a page event on the window's thread.
    void RunPageEvent(const std::wstring& event, const std::wstring& data);

    // One status check: the status text.
    std::wstring OnUpdateStatus();
    void OnClose();
    void OnTroubleShoot();
    void OnOrderSupply(const std::wstring& program);
    // Whether the level is one the program shows.
    static bool IsAlertLevelShown(const std::wstring& level);

    const std::wstring& PagePath() const { return page_; }
    EventExecutive& Executive() { return exec_; }
    int CompletedChecks() const { return completed_; }

private:
    int completed_ = 0;
    unsigned char last_[8] = {};
    EventExecutive exec_;
    std::wstring page_;
    std::wstring template_;
    AlertThread* thread_ = nullptr;
    QString view_;
    Dispatch dispatch_;
    // Whether the help guide has trouble-shooting for the device's model, asked as the window opens.
    std::atomic<bool> guideAvailable_{false};
    std::mutex textLock_;
    std::wstring lastText_;
    std::shared_ptr<QPointer<AlertWindowView>> window_;
};

} // namespace Alert
