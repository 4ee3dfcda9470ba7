#include "tray/TrayMenu.h"

#include "common/StringUtil.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "tavrecords/TavRecords.h"
#include "tray/Item.h"
#include "tray/Pennant_Helper.h"

namespace {

// The items the preference flags switch, in the order they are written.
struct PreferenceItem {
    bool TrayPreferences::*flag;
    const wchar_t* id;
};
constexpr PreferenceItem kPreferenceItems[] = {{&TrayPreferences::Wex, L"1"},
                                               {&TrayPreferences::toner_order, L"2"},
                                               {&TrayPreferences::alert_settings, L"3"},
                                               {&TrayPreferences::alert_list, L"4"},
                                               {&TrayPreferences::smartprnt_screen, L"5"}};

// The child elements of the user's "Menu" element, each with its item read.
template <class Visit> void forEachMenuItem(Visit visit)
{
    plat::xml::DocPtr doc = Pennant_Helper::LoadTrayXml();
    xmlNode* menu = doc ? Pennant_Helper::TrayElement(doc.get(), "Menu") : nullptr;
    if (menu == nullptr)
        return;
    for (xmlNode* child : plat::xml::childElements(menu)) {
        Item item;
        Item::get_item(child, item);
        if (!visit(child, item))
            return;
    }
}

} // namespace

// Both task-menu keys; not initialised.
TrayMenu::TrayMenu(ComPtr<ITavTaskManager> server)
    : server_(std::move(server)), taskMenuKey_(Pennant_Helper::GetTaskMenuKey(true)),
      lmTaskMenuKey_(Pennant_Helper::GetTaskMenuKey(false))
{
}

// No caller uses it.
HRESULT TrayMenu::Reserved(const std::wstring&)
{
    return E_FAIL;
}

// The registered menu task, or a fresh common entry.
int TrayMenu::Initialize()
{
    plat::xml::DocPtr doc = Pennant_Helper::LoadTrayXml();
    xmlNode* menu = doc ? Pennant_Helper::TrayElement(doc.get(), "Menu") : nullptr;
    long task = menu ? Pennant_Helper::Decimal(plat::fromUtf8(plat::xml::attributeOr(menu, "taskid"))) : 0;
    doc.reset();
    if (task > 0)
        menuTasks_.push_back(static_cast<ULONG>(task));
    else
        WriteCommonMenu();
    initialized_ = true;
    return 1;
}

// The items of the text into the keys, then the menu task naming the per-user key.
HRESULT TrayMenu::Add(const std::wstring& menuXml, ULONG& taskId, bool alsoLocalMachine)
{
    if (!initialized_)
        return E_FAIL;
    WriteMenuItems(menuXml, alsoLocalMachine);
    if (!server_)
        return E_FAIL;
    BYTE monitor[Tav::MONITOR_BUFFER_SIZE];
    BYTE action[Tav::ACTION_BUFFER_SIZE];
    ULONG monitorSize = sizeof monitor;
    ULONG actionSize = sizeof action;
    ULONG made = 0;
    if (!Pennant_Helper::FillTavTrayMonitor(monitorSize, monitor, L"", TAV_MONITOR_TYPE_TRAY_MENU, 0, iconId_,
                                            taskMenuKey_, L"") ||
        !Pennant_Helper::FillTavInvokeAction(actionSize, action) ||
        FAILED(server_->CreateTask(4, monitorSize, monitor, actionSize, action, &made)) || made == 0)
        return E_FAIL;
    taskId = made;
    Pennant_Helper::StoreTrayAttribute("Menu", "taskid", std::to_wstring(made));
    menuTasks_.push_back(made);
    return S_OK;
}

// Each child of the "Menu" element, under the machine's key when asked and the user's.
void TrayMenu::WriteMenuItems(const std::wstring& menuXml, bool alsoLocalMachine)
{
    plat::xml::ParseResult parsed =
        plat::xml::parseMemory(plat::toUtf8(L"<Pennant>" + menuXml + L"</Pennant>"));
    xmlNode* menu = parsed.doc ? Pennant_Helper::TrayElement(parsed.doc.get(), "Menu") : nullptr;
    if (menu == nullptr)
        return;
    for (xmlNode* child : plat::xml::childElements(menu)) {
        Item item;
        Item::get_item(child, item);
        if (alsoLocalMachine)
            Pennant_Helper::AddRegistryItem(lmTaskMenuKey_, item);
        Pennant_Helper::AddRegistryItem(taskMenuKey_, item);
    }
}

// Every remembered menu task deleted, then the common-menu keys.
int TrayMenu::UnInitialize()
{
    while (!menuTasks_.empty()) {
        DeleteMenuTask(menuTasks_.front());
        menuTasks_.erase(menuTasks_.begin());
    }
    RemoveAllUsersCommonMenu();
    return 1;
}

// DeleteTask; the stored number goes only when it succeeded or the server no longer has the task.
HRESULT TrayMenu::DeleteMenuTask(ULONG taskId)
{
    if (!server_)
        return E_FAIL;
    HRESULT hr = server_->DeleteTask(taskId);
    if (hr == HRESULT_FROM_WIN32(ERROR_NOT_FOUND))
        hr = S_OK;
    if (SUCCEEDED(hr))
        Pennant_Helper::StoreTrayAttribute("Menu", "taskid", L"0");
    return hr;
}

// The product key of the user's own hive and of the machine, where they hold a common menu. (The
// store's HKEY_USERS lists no other users.)
void TrayMenu::RemoveAllUsersCommonMenu()
{
    const std::wstring product = Pennant_Helper::OemProperty(L"oem.paths.registry.properties.userkey") +
                                 L"\\" + Pennant_Helper::OemProperty(L"oem.properties.product_code");
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        if (Pennant_Helper::DeleteRegistryTree(root, product + L"\\QVRTray Common") == ERROR_SUCCESS)
            Pennant_Helper::DeleteRegistryTree(root, product);
}

// The common entry of "Cmnmenu" under both common-menu keys. An existing tray is replaced: a
// hidden program has nobody to ask, so the question's answer is Yes.
void TrayMenu::WriteCommonMenu()
{
    const HKEY root = Pennant_Helper::ParseRegistryRoot(taskMenuKey_);
    plat::RegKey existing;
    if (!taskMenuKey_.empty() && existing.open(root, taskMenuKey_) == ERROR_SUCCESS) {
        existing.close();
        Pennant_Helper::Notice(
            L"System tray already available, do you want to remove the existing tray: Yes");
        RemoveMenuKeys(true);
    }
    plat::xml::DocPtr doc = Pennant_Helper::LoadTrayXml();
    xmlNode* common = doc ? Pennant_Helper::TrayElement(doc.get(), "Cmnmenu") : nullptr;
    if (common != nullptr)
        for (xmlNode* child : plat::xml::childElements(common))
            if (StringUtil::EqualNoCase(plat::fromUtf8(plat::xml::attributeOr(child, "type")), L"common")) {
                Item item;
                Item::get_item(child, item);
                Pennant_Helper::AddRegistryItem(Pennant_Helper::GetCommonMenuKey(true), item);
                Pennant_Helper::AddRegistryItem(Pennant_Helper::GetCommonMenuKey(false), item);
                break;
            }
    initialized_ = true;
}

// The per-user task-menu key and, when asked, the common-menu key and the key above it.
LONG TrayMenu::RemoveMenuKeys(bool alsoCommon)
{
    const HKEY root = Pennant_Helper::ParseRegistryRoot(taskMenuKey_);
    LONG result = Pennant_Helper::DeleteRegistryTree(root, Pennant_Helper::GetRegistrySubKey(taskMenuKey_));
    if (alsoCommon) {
        const std::wstring common = Pennant_Helper::GetRegistrySubKey(Pennant_Helper::GetCommonMenuKey(true));
        result = Pennant_Helper::DeleteRegistryTree(root, common);
        std::size_t slash = common.rfind(L'\\');
        if (result == ERROR_SUCCESS && slash != std::wstring::npos)
            result = Pennant_Helper::DeleteRegistryTree(root, common.substr(0, slash));
    }
    return result;
}

// Stop, change, Start; E_FAIL without a server or a menu task, GetTaskInfo's failure as it is.
template <class Change> HRESULT TrayMenu::WithTaskStopped(Change change)
{
    if (!initialized_ || !server_ || menuTasks_.empty())
        return E_FAIL;
    ComPtr<ITavTaskInfo> info;
    HRESULT hr = server_->GetTaskInfo(menuTasks_.front(), info.put());
    if (FAILED(hr))
        return hr;
    HRESULT stopped = info->Stop();
    change();
    info->Start();
    return stopped;
}

// The listed items shown (or hidden) and, with a list, every other per-user item gone.
HRESULT TrayMenu::ApplyItemList(bool show, const std::vector<std::wstring>& ids)
{
    return WithTaskStopped([&] {
        if (ids.empty())
            RemovePreferenceItems();
        else {
            RemoveMenuKeys(false);
            WriteCommonMenu();
        }
        SetItemsVisible(show, ids);
    });
}

// Each listed item with visible set as asked, under the per-user key.
void TrayMenu::SetItemsVisible(bool show, const std::vector<std::wstring>& ids)
{
    forEachMenuItem([&](xmlNode*, Item& item) {
        for (const std::wstring& id : ids)
            if (std::to_wstring(item.id) == id) {
                item.visible = show ? L"1" : L"0";
                Pennant_Helper::AddRegistryItem(taskMenuKey_, item);
                break;
            }
        return true;
    });
}

// The preferences (or the defaults) applied, then written back in Pennant's form.
HRESULT TrayMenu::UpdateMenuItems()
{
    return WithTaskStopped([&] {
        TrayPreferences preferences;
        TrayPreferences stored;
        if (SUCCEEDED(PreferenceSync::FromConfig(preferences)))
            stored = preferences;
        else
            PreferenceSync::SetDefaults(preferences);
        ApplyPreferences(preferences);
        PreferenceSync::ToConfig(stored);
    });
}

// The preference items removed, then the common entry and each switched-on item written.
void TrayMenu::ApplyPreferences(const TrayPreferences& preferences)
{
    RemovePreferenceItems();
    bool any = false;
    for (const PreferenceItem& p : kPreferenceItems)
        any = any || preferences.*p.flag;
    if (!any)
        return;
    WriteCommonMenu();
    for (const PreferenceItem& p : kPreferenceItems)
        if (preferences.*p.flag)
            EnableItem(p.id);
}

// The common item 0 and the items 1 to 5 of the per-user keys.
void TrayMenu::RemovePreferenceItems()
{
    const HKEY root = Pennant_Helper::ParseRegistryRoot(taskMenuKey_);
    Pennant_Helper::DeleteRegistryTree(
        root, Pennant_Helper::GetRegistrySubKey(Pennant_Helper::GetCommonMenuKey(true)) + L"\\0");
    for (const wchar_t* id : {L"1", L"2", L"3", L"4", L"5"})
        Pennant_Helper::DeleteRegistryTree(root,
                                           Pennant_Helper::GetRegistrySubKey(taskMenuKey_) + L"\\" + id);
}

// The first item whose "id" text is exactly the given one, written visible.
void TrayMenu::EnableItem(const std::wstring& id)
{
    forEachMenuItem([&](xmlNode* element, Item& item) {
        if (plat::fromUtf8(plat::xml::attributeOr(element, "id")) != id)
            return true;
        item.visible = L"1";
        Pennant_Helper::AddRegistryItem(taskMenuKey_, item);
        return false;
    });
}
