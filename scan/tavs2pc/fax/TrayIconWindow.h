// The program's notification-area icon: a hidden message window that owns one icon for its life,
// shows balloons with the window's name as title and opens a folder when a balloon is clicked. The
// icon's events come to the window as its registered callback message, posted like the platform's.
#pragma once

#include <plat/msgwindow.h>

#include <memory>
#include <string>

class QSystemTrayIcon;
class QTimer;

namespace s2pcfax {

class CTrayIconWnd : public plat::MessageWindow {
public:
    static constexpr UINT kIconId = 117;
    // Icon flags of ModifyTrayIcon.
    static constexpr UINT NIF_MESSAGE = 0x01, NIF_ICON = 0x02, NIF_TIP = 0x04, NIF_STATE = 0x08, NIF_INFO = 0x10;
    static constexpr DWORD NIIF_INFO = 0x01;
    // Icon and balloon events in the callback message's second parameter.
    static constexpr UINT NIN_SELECT = 0x400, NIN_KEYSELECT = 0x401, NIN_BALLOONSHOW = 0x402,
                          NIN_BALLOONHIDE = 0x403, NIN_BALLOONTIMEOUT = 0x404, NIN_BALLOONUSERCLICK = 0x405;
    static constexpr UINT WM_CONTEXTMENU = 0x7B;

    // The name (up to 259 characters) is the icon's tip and the balloons' title.
    explicit CTrayIconWnd(const std::wstring& name);
    ~CTrayIconWnd() override;

    // Shows the text as a balloon of the icon.
    void ShowStatusMessage(const std::wstring& text);
    // The folder a click on a balloon opens (up to 259 characters).
    void SetFolderPath(const std::wstring& path);

    // The registered callback message "ShellTrayIconNotify".
    static UINT TrayNotifyMessage();
    bool BalloonVisible() const { return m_bBalloonVisible; }
    const std::wstring& Name() const { return m_szName; }
    // The icon, for tests; null before the window is made and after it is destroyed.
    QSystemTrayIcon* TrayIcon() const { return tray_.get(); }

    bool handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT& result) override;

protected:
    virtual void OnTrayMouse(UINT id, UINT event);
    virtual void OnTrayNotify(UINT id, UINT event);
    virtual void OnTrayContextMenu(UINT id);

private:
    plat::LRESULT OnCreate();
    plat::LRESULT OnDestroy();
    void OnShellTrayIconNotify(UINT id, UINT event);
    bool AddTrayIcon(UINT id);
    bool ModifyTrayIcon(UINT id, UINT flags, const std::wstring* info, UINT timeout, const std::wstring* infoTitle,
                        const std::wstring* tip, DWORD state, DWORD stateMask, bool icon, DWORD infoFlags);
    void DeleteTrayIcon(UINT id);
    // Posts an icon event to this window.
    void Notify(UINT event);

    bool m_bBalloonVisible = false;
    std::wstring m_szName;
    std::wstring m_szFolder;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<QTimer> balloonTimer_;
};

} // namespace s2pcfax
