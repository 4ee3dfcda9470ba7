// The tray icon's menu: the items of SystemTray.xml in the registry keys the device-task server
// reads, the menu task that names them, and the items switched by "/enable", "/disable" and "/show".
#pragma once

#include <string>
#include <vector>

#include "common/TavTaskManager.h"
#include "tray/ITrayMenu.h"
#include "tray/PreferenceSync.h"

class TrayMenu : public ITrayMenu {
public:
    // The menu keys read; the icon id 5 until "/i" gives the icon's.
    explicit TrayMenu(ComPtr<ITavTaskManager> server);

    HRESULT Reserved(const std::wstring& text) override;
    HRESULT Add(const std::wstring& menuXml, ULONG& taskId, bool alsoLocalMachine) override;
    int Initialize() override;
    int UnInitialize() override;

    // Shows (or hides) exactly the listed items.
    HRESULT ApplyItemList(bool show, const std::vector<std::wstring>& ids);
    // Switches the preference items as preferences.xml says, and writes it back.
    HRESULT UpdateMenuItems();

    void SetIconId(LONG iconId) { iconId_ = iconId; }
    bool initialized() const { return initialized_; }
    const std::vector<ULONG>& menuTasks() const { return menuTasks_; }

private:
    void WriteMenuItems(const std::wstring& menuXml, bool alsoLocalMachine);
    void WriteCommonMenu();
    LONG RemoveMenuKeys(bool alsoCommon);
    void RemovePreferenceItems();
    void ApplyPreferences(const TrayPreferences& preferences);
    void EnableItem(const std::wstring& id);
    void SetItemsVisible(bool show, const std::vector<std::wstring>& ids);
    HRESULT DeleteMenuTask(ULONG taskId);
    void RemoveAllUsersCommonMenu();
    // Stops the first menu task, runs the change, starts it again: the Stop's result.
    template <class Change> HRESULT WithTaskStopped(Change change);

    ComPtr<ITavTaskManager> server_;
    bool initialized_ = false;
    std::wstring taskMenuKey_;
    std::wstring lmTaskMenuKey_;
    std::vector<ULONG> menuTasks_;
    LONG iconId_ = 5;
};
