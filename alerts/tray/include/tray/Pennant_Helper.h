// Helpers of the tray configurator: its files, OEM texts, the tray task records, the menu keys in
// the registry and the notices of a program that has no window.
#pragma once

#include <string>

#include <libxml/tree.h>

#include "plat/registry.h"
#include "plat/types.h"
#include "plat/xml.h"

class Item;

class Pennant_Helper {
public:
    // The program folder.
    static std::wstring ProgramFolder();
    // SystemTray.xml as installed beside the program (read only).
    static std::wstring TemplatePath();
    // The user's own SystemTray.xml, which keeps the user's task numbers: a copy of the installed
    // one, made when missing.
    static std::wstring XmlPath();
    // The user's SystemTray.xml parsed; null when it cannot be read or its root is not "Pennant".
    static plat::xml::DocPtr LoadTrayXml();
    // The first element of that name under the root, or null.
    static xmlNode* TrayElement(xmlDoc* doc, const char* name);
    // Writes the document back to the user's SystemTray.xml.
    static bool SaveTrayXml(xmlDoc* doc);
    // Sets an attribute of the named element of the user's SystemTray.xml and saves it.
    static bool StoreTrayAttribute(const char* element, const char* attribute, const std::wstring& value);

    // An OEM property of the installation (read once per run); empty when missing.
    static std::wstring OemProperty(const std::wstring& key);
    // The property's value when the text names one that is not empty, else the text itself.
    static std::wstring ResolveOemKey(const std::wstring& text);
    // A bare file name as a path in the program folder; any other path with its environment
    // variables expanded (260 characters).
    static std::wstring ResolveFilePath(const std::wstring& path);
    // A decimal number of an attribute text; 0 for text that is not a number.
    static long Decimal(const std::wstring& text);
    // The text's translation by the process's Localize.
    static std::wstring LocalizeText(const std::wstring& english);

    // The tray icon or menu record (1332 bytes) into a buffer of `capacity`; false below 1332.
    static bool FillTavTrayMonitor(ULONG& capacity, BYTE* record, const std::wstring& iconPath, ULONG type,
                                   LONG iconIndex, LONG iconId, const std::wstring& menuKey,
                                   const std::wstring& tooltip);
    // The alert action record (44 bytes); false below 44.
    static bool FillTavInvokeAction(ULONG& capacity, BYTE* record);
    // Whether the status monitor's own balloon is up ("BalloonShow" is 1).
    static HRESULT isBriselBalloonOpen(bool& open);

    // The root a menu key text selects: HKEY_CURRENT_USER only for that exact root name.
    static HKEY ParseRegistryRoot(const std::wstring& keyText);
    // The key below the root.
    static std::wstring GetRegistrySubKey(const std::wstring& keyText);
    // The per-user or local-machine menu keys of the tray (their attributes or the defaults).
    static std::wstring GetTaskMenuKey(bool perUser);
    static std::wstring GetCommonMenuKey(bool perUser);
    // Writes the item and its direct sub-items under the menu key.
    static HRESULT AddRegistryItem(const std::wstring& menuKey, const Item& item);
    // Writes (visible "1") or removes (visible "0") the item's key.
    static void WriteRegistryItem(const std::wstring& menuKey, const Item& item);
    // Deletes the key and everything below it; ERROR_BADKEY for an empty path.
    static LONG DeleteRegistryTree(HKEY root, const std::wstring& path);

    // What a windowed program would show in a message box: traced and written to standard error.
    static void Notice(const std::wstring& text);
};
