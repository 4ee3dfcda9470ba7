// The home interface's frame (mode 2): a fixed 618 x 565 window holding the home view, its
// position kept in UIData.xml, and the application's private messages turned into page updates.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <string>

class CHomeView;

class CHomeMainFrm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kWidth = 618;
    static constexpr int kHeight = 565;
    // The private messages (WM_USER+n) as main-window event types.
    static constexpr int kRefreshDeviceList = 1000 + 2;
    static constexpr int kReloadDeviceList = 1000 + 4;
    static constexpr int kSaveDeviceList = 1000 + 7;
    static constexpr int kRefreshFunctionList = 1000 + 8;
    static constexpr int kUpdateDeviceStatus = 1000 + 11;
    static constexpr int kPendingCommandLine = 1000 + 201;

    // The window rectangle; right and bottom lie just outside it.
    struct WindowRect {
        long left = 0;
        long top = 0;
        long right = 0;
        long bottom = 0;
    };

    explicit CHomeMainFrm(QWidget* parent = nullptr);
    ~CHomeMainFrm() override;

    // The home view; null when the program runs without the bridge.
    CHomeView* View() const { return m_view; }
    // Run for WM_USER+201: takes the oldest handed-over command line.
    void SetRequestHandler(std::function<void()> handler);

    // Loads (load true) the rectangle from UIData.xml, centring without a saved one, or saves it.
    void LoadSaveWindowPosition(bool load);
    const WindowRect& Rect() const { return m_rect; }
    // UIData.xml in the data folder shared by all users.
    static std::wstring PositionFile();

    // The message handlers.
    void OnRefreshDeviceList(std::uintptr_t wParam, std::intptr_t lParam);
    void OnReloadDeviceList();
    void OnRefreshFunctionList();
    void OnUpdateDeviceStatus(int uniqueId, int status);
    void OnPendingCommandLine();
    void OnSaveDeviceList();

    // Whether the frame's skin was applied.
    bool IsSkinned() const { return m_skinned; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Keeps the window rectangle unless minimised.
    void KeepWindowRect();
    // The "QVR.ini" skin of the configured skin folder.
    void ApplySkin();

    CHomeView* m_view = nullptr;
    WindowRect m_rect;
    std::function<void()> m_requestHandler;
    bool m_skinned = false;
    bool m_placed = false;
};
