// The manager's icon in the notification area (a StatusNotifierItem through Qt on a desktop): its
// five icons by status type, its tooltip cut to 127 characters, the menu texts of the language
// file's Menu section, the position finder, and the menu its right-button release builds (items
// first, then a QMenu) with the double-click's open command. Without a notification area it cannot
// be created.
#pragma once

#include <QIcon>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CTrayIconPosition.h"
#include "FrameParts.h"

class QMenu;
class QSystemTrayIcon;

namespace oldwatch {

inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONUP = 0x0205;

// One entry of the tray menu; command 0 is a separator.
struct TrayMenuItem {
    UINT command = 0;
    std::wstring label;
    bool grey = false;
    bool check = false;
    bool isDefault = false;
    bool operator==(const TrayMenuItem&) const = default;
};

class CSystemTray : public IManagerTray {
public:
    CSystemTray();
    ~CSystemTray() override;

    int Create(plat::HWND owner, UINT callbackMessage, const std::wstring& tooltip, int iconResource,
               int iconSize, UINT iconId) override;
    int SetTooltipText(const std::wstring& text) override;
    int SetMenuDefaultItem(UINT item, bool byPosition) override;
    void RemoveIcon() override;
    void SetIconType(int type) override;
    void Refresh() override;
    void FindIconPosition() override;
    TrayPoint LastPosition() const override { return m_position; }
    void HideIcon();
    void ShowIcon();
    bool Enabled() const { return m_enabled; }
    bool Hidden() const { return m_hidden; }
    int IconType() const { return m_iconType; }
    // The resource of the icon shown now.
    int IconResource() const { return m_iconResource; }
    std::wstring Tooltip() const;

    // The mouse on the icon: 0 for another icon id, else 1 (the right-button release shows the
    // menu, the double-click opens).
    virtual int OnTrayNotification(UINT iconId, UINT mouseMessage);
    // The menu's items as the right-button release builds them, with its checks on the printers.
    std::vector<TrayMenuItem> BuildMenu();
    // Whether the older scan program is offered (the newer product's key is not there).
    int IsOldScanProgramInstalled();
    // The menu last shown (until it closes), for tests and pictures.
    QMenu* Menu() const { return m_menu; }
    // A menu text of the language file, or the built-in label.
    std::wstring Label(const std::wstring& key) const;
    CTrayIconPosition& PositionFinder() { return m_finder; }

    // One of the program's icons by its resource number, at the size asked.
    static QIcon IconOf(int resource, int size);

private:
    void ReadMenuTexts();
    void ShowMenu(const std::vector<TrayMenuItem>& items);
    void OnDoubleClick();
    // The icon of the type, or the large one in status-monitor mode.
    int ResourceOfType(int type) const;
    void ShowResource(int resource);

    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_enabled = false;
    bool m_hidden = false;
    UINT m_iconId = 0;
    UINT m_defaultItem = 0;
    bool m_defaultByPosition = true;
    int m_iconType = 0;
    int m_iconResource = 149;
    std::map<std::wstring, std::wstring> m_texts;
    std::wstring m_oldScanVersion;
    CTrayIconPosition m_finder;
    TrayPoint m_position;
    QPointer<QMenu> m_menu;
};

} // namespace oldwatch
