#include "tray/Pennant_Helper.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include <OEMFramework/COEMManager.h>

#include "alertbase/Localize.h"
#include "common/FileUtil.h"
#include "common/Registry.h"
#include "plat/env.h"
#include "plat/folders.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "tavrecords/TavRecords.h"
#include "tray/Item.h"

namespace {

constexpr std::size_t kPathChars = 260;

// A path text as a filesystem path.
std::filesystem::path fsPath(const std::wstring& text)
{
    return plat::toUtf8(text);
}

// The key text of a menu: its attribute resolved, else the default below the product's key.
std::wstring menuKey(const char* element, const char* attribute, const wchar_t* leaf, bool needElement)
{
    plat::xml::DocPtr doc = Pennant_Helper::LoadTrayXml();
    xmlNode* node = doc ? Pennant_Helper::TrayElement(doc.get(), element) : nullptr;
    if (node == nullptr && needElement)
        return {};
    std::wstring text =
        node ? Pennant_Helper::ResolveOemKey(plat::fromUtf8(plat::xml::attributeOr(node, attribute))) : L"";
    if (!text.empty())
        return text;
    return Pennant_Helper::OemProperty(L"oem.paths.registry.properties.userkey") + L"\\" +
           Pennant_Helper::OemProperty(L"oem.properties.product_code") + L"\\" + leaf;
}

} // namespace

// The folder of the running program.
std::wstring Pennant_Helper::ProgramFolder()
{
    return plat::fromUtf8(plat::programDir().string());
}

// SystemTray.xml beside the program.
std::wstring Pennant_Helper::TemplatePath()
{
    return ProgramFolder() + L"/SystemTray.xml";
}

// The user's copy in the suite's data folder, made from the installed file the first time.
std::wstring Pennant_Helper::XmlPath()
{
    const std::wstring own = FileUtil::GetAllUsersFolder() + L"/SystemTray.xml";
    std::error_code ec;
    if (!std::filesystem::exists(fsPath(own), ec)) {
        std::filesystem::create_directories(fsPath(own).parent_path(), ec);
        std::filesystem::copy_file(fsPath(TemplatePath()), fsPath(own), ec);
        if (ec)
            plat::tracef("Pennant_Helper::XmlPath: copying SystemTray.xml failed: %s", ec.message().c_str());
    }
    return own;
}

// The user's file with its "Pennant" root.
plat::xml::DocPtr Pennant_Helper::LoadTrayXml()
{
    plat::xml::ParseResult parsed = plat::xml::parseFile(fsPath(XmlPath()));
    if (!parsed.doc || !plat::xml::isElementNamed(plat::xml::rootElement(parsed.doc.get()), "Pennant"))
        return nullptr;
    return std::move(parsed.doc);
}

// A child element of the root.
xmlNode* Pennant_Helper::TrayElement(xmlDoc* doc, const char* name)
{
    return plat::xml::firstChildElement(plat::xml::rootElement(doc), name);
}

// The document written over the user's file.
bool Pennant_Helper::SaveTrayXml(xmlDoc* doc)
{
    return plat::xml::saveFile(doc, fsPath(XmlPath()));
}

// One attribute changed and the file saved.
bool Pennant_Helper::StoreTrayAttribute(const char* element, const char* attribute, const std::wstring& value)
{
    plat::xml::DocPtr doc = LoadTrayXml();
    xmlNode* node = doc ? TrayElement(doc.get(), element) : nullptr;
    if (node == nullptr)
        return false;
    plat::xml::setAttribute(node, attribute, plat::toUtf8(value));
    return SaveTrayXml(doc.get());
}

// One OEM manager's answers, kept for the run.
std::wstring Pennant_Helper::OemProperty(const std::wstring& key)
{
    static std::map<std::wstring, std::wstring> known;
    auto it = known.find(key);
    if (it != known.end())
        return it->second;
    COEMManager oem;
    oem.Initialize();
    std::wstring value;
    if (oem.getPropertyValue(enAgentCategoryOEM, key, value) != 0)
        value.clear();
    oem.UnInitialize();
    known[key] = value;
    return value;
}

// The property's value, or the text as it stands.
std::wstring Pennant_Helper::ResolveOemKey(const std::wstring& text)
{
    if (text.empty())
        return text;
    std::wstring value = OemProperty(text);
    return value.empty() ? text : value;
}

// Bare names live in the program folder; other paths get their variables expanded.
std::wstring Pennant_Helper::ResolveFilePath(const std::wstring& path)
{
    if (path.find_first_of(L"/\\") == std::wstring::npos)
        return ProgramFolder() + L"/" + path;
    return plat::expandEnvironment(path, kPathChars);
}

// Leading digits (with a sign) as a number.
long Pennant_Helper::Decimal(const std::wstring& text)
{
    try {
        return std::stol(text, nullptr, 10);
    } catch (...) {
        return 0;
    }
}

// Localize's two-argument form.
std::wstring Pennant_Helper::LocalizeText(const std::wstring& english)
{
    std::wstring out;
    Alert::Localize::Instance()->GetLocalizedString(english, out);
    return out;
}

// The record of the alert system's tray layout.
bool Pennant_Helper::FillTavTrayMonitor(ULONG& capacity, BYTE* record, const std::wstring& iconPath,
                                        ULONG type, LONG iconIndex, LONG iconId, const std::wstring& menuKey,
                                        const std::wstring& tooltip)
{
    if (capacity < TavRecords::kTraySize)
        return false;
    return TavRecords::FillTrayMonitor(record, &capacity, type, iconId, iconIndex, iconPath, tooltip,
                                       menuKey);
}

// The action that wakes the alert program.
bool Pennant_Helper::FillTavInvokeAction(ULONG& capacity, BYTE* record)
{
    if (capacity < TavRecords::kInvokeActionSize)
        return false;
    return TavRecords::FillInvokeAction(record, &capacity, CLSID_QVRAlert);
}

// "BalloonShow" under the user key's PrintingAlert.
HRESULT Pennant_Helper::isBriselBalloonOpen(bool& open)
{
    open = Registry::ReadDWORD(L"HKCU\\" + OemProperty(L"oem.paths.registry.properties.userkey") +
                               L"\\PrintingAlert\\BalloonShow") == 1;
    return S_OK;
}

// HKEY_CURRENT_USER for exactly that root name; HKEY_LOCAL_MACHINE otherwise.
HKEY Pennant_Helper::ParseRegistryRoot(const std::wstring& keyText)
{
    if (keyText.rfind(L"HKEY", 0) != 0)
        return HKEY_LOCAL_MACHINE;
    return keyText.substr(0, keyText.find(L'\\')) == L"HKEY_CURRENT_USER" ? HKEY_CURRENT_USER
                                                                          : HKEY_LOCAL_MACHINE;
}

// The text after the root name, or the whole text without one.
std::wstring Pennant_Helper::GetRegistrySubKey(const std::wstring& keyText)
{
    if (keyText.rfind(L"HKEY", 0) != 0)
        return keyText;
    std::size_t slash = keyText.find(L'\\');
    return slash == std::wstring::npos ? std::wstring() : keyText.substr(slash + 1);
}

// "taskmenu" or "lmtaskmenu" of "Menu"; empty without that element.
std::wstring Pennant_Helper::GetTaskMenuKey(bool perUser)
{
    return menuKey("Menu", perUser ? "taskmenu" : "lmtaskmenu", L"Tray Menu", true);
}

// "cmnmenu" or "lmcmnmenu" of "Icon".
std::wstring Pennant_Helper::GetCommonMenuKey(bool perUser)
{
    return menuKey("Icon", perUser ? "cmnmenu" : "lmcmnmenu", L"QVRTray Common", false);
}

// The item, then each direct sub-item (theirs are not written).
HRESULT Pennant_Helper::AddRegistryItem(const std::wstring& menuKey, const Item& item)
{
    WriteRegistryItem(menuKey, item);
    for (const Item& sub : item.subItems)
        WriteRegistryItem(menuKey, sub);
    return S_OK;
}

// Visible "0" removes the key, "1" writes the eleven values, anything else nothing.
void Pennant_Helper::WriteRegistryItem(const std::wstring& menuKey, const Item& item)
{
    const HKEY root = ParseRegistryRoot(menuKey);
    const std::wstring key = GetRegistrySubKey(menuKey) + L"\\" + std::to_wstring(item.id);
    if (item.visible == L"0") {
        DeleteRegistryTree(root, key);
        return;
    }
    if (item.visible != L"1")
        return;
    plat::RegKey k;
    if (GetRegistrySubKey(menuKey).empty() || k.create(root, key, KEY_WRITE) != ERROR_SUCCESS) {
        Notice(L"Registry access fails");
        return;
    }
    k.setString(L"Action", item.action);
    k.setString(L"CLSID", item.clsid);
    k.setString(L"Directory", L" ");
    k.setString(item.langValueName, item.name);
    k.setString(L"File", item.appPath);
    k.setString(L"Operation", L" ");
    k.setString(L"Parameters", item.cmdLineArgs);
    k.setDword(L"ItemID", static_cast<DWORD>(item.id));
    k.setDword(L"State", static_cast<DWORD>(item.state));
    k.setDword(L"Type", 0);
    k.setDword(L"AddTop", static_cast<DWORD>(item.addToTop));
}

// The key and its subkeys, when it exists.
LONG Pennant_Helper::DeleteRegistryTree(HKEY root, const std::wstring& path)
{
    if (path.empty())
        return static_cast<LONG>(ERROR_BADKEY);
    plat::RegKey k;
    LONG opened = k.open(root, path, KEY_DELETE | KEY_ENUMERATE_SUB_KEYS);
    if (opened != ERROR_SUCCESS)
        return opened;
    k.close();
    return plat::regDeleteTree(root, path);
}

// Nobody can answer a box of a hidden program: the text goes to the trace and standard error.
void Pennant_Helper::Notice(const std::wstring& text)
{
    plat::trace(L"Pennant: " + text);
    std::fprintf(stderr, "%s\n", plat::toUtf8(text).c_str());
}
