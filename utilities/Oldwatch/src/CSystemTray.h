// The manager's icon in the notification area (a StatusNotifierItem through Qt on a desktop), its
// tooltip cut to 127 characters; without a notification area it cannot be created.
#pragma once

#include <QIcon>

#include <memory>

#include "FrameParts.h"

class QSystemTrayIcon;

namespace oldwatch {

class CSystemTray : public IManagerTray {
public:
    CSystemTray();
    ~CSystemTray() override;

    int Create(plat::HWND owner, UINT callbackMessage, const std::wstring& tooltip, int iconResource,
               int iconSize, UINT iconId) override;
    int SetTooltipText(const std::wstring& text) override;
    int SetMenuDefaultItem(UINT item, bool byPosition) override;
    void RemoveIcon() override;
    bool Enabled() const { return m_enabled; }

    // One of the program's icons by its resource number, at the size asked.
    static QIcon IconOf(int resource, int size);

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_enabled = false;
    UINT m_defaultItem = 0;
    bool m_defaultByPosition = true;
};

} // namespace oldwatch
