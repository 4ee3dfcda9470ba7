// The advanced interface's main frame: three stacked rows (header, device list beside the screen,
// application box), its window placement kept in UIData.xml, and the requests a second instance
// hands over.
#pragma once

#include <QMainWindow>
#include <QRect>

#include <functional>
#include <string>

class QSplitter;
class CRightView;

// The "Maximise" value last read from the window-state file.
extern int g_startMaximised;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // A window rectangle in screen coordinates; right and bottom lie just outside it.
    struct SavedRect {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };

    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 600;
    static constexpr int kDefaultSize = 1250;
    // The screen pane's first page.
    static constexpr const wchar_t* kStartPage = L"start.html";

    explicit CMainFrame(QWidget* parent = nullptr);
    // Takes the tab bar back from the UI manager.
    ~CMainFrame() override;

    // Run when a handed-over request waits in the single-instance queue.
    void SetRequestHandler(std::function<void()> handler);

    // Saves (save true) or loads the window-state file; false when it could not.
    bool PersistWindowState(bool save, bool maximised);
    // Loads the window state and places the frame on it (the defaults without one), fitted to
    // the screen's available area.
    void ApplySavedPlacement();
    // Where a frame asked for at wanted goes on a screen whose available area is available: no
    // larger than it, and moved into it when shrunk; centred there when centre is true.
    static QRect FitToArea(const QRect& wanted, const QRect& available, bool centre);
    // The window-state file in the suite's data folder; empty without that folder.
    static std::wstring WindowStateFile();

    const SavedRect& SavedWindowRect() const { return m_savedRect; }
    QSplitter* OuterSplitter() const { return m_outerSplitter; }
    QSplitter* InnerSplitter() const { return m_innerSplitter; }
    // The screen pane; null when the program runs without the bridge.
    CRightView* RightView() const { return m_rightView; }

signals:
    // A private message for the views (reload the list, refresh a status, the application box, show
    // a device); lParam is valid during the call only.
    void ViewMessage(int message, quintptr wParam, qintptr lParam);

public slots:
    // The request-pending message: lets the handler take the queued request.
    void OnRequestPending();
    // The activation request: brings the window to the front.
    void OnActivateRequest();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateClient();
    void KeepWindowRect();
    void FitFrameToScreen();

    std::function<void()> requestHandler_;
    QSplitter* m_outerSplitter = nullptr;
    QSplitter* m_innerSplitter = nullptr;
    CRightView* m_rightView = nullptr;
    SavedRect m_savedRect;
    int m_headerHeight = 100;
    int m_listWidth = 276;
    int m_footerHeight = 100;
    int m_layoutCreated = 0;
};
