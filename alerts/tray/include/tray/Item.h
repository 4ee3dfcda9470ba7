// One menu item of SystemTray.xml as the device-task server reads it from the registry.
#pragma once

#include <string>
#include <vector>

#include <libxml/tree.h>

class Item {
public:
    // Empty texts, language value name "EN", numbers 0, no sub-items.
    Item() = default;

    // Fills the item from the element and its children; a null element leaves it as it is.
    static int get_item(const xmlNode* element, Item& item);

    std::wstring type;
    std::wstring name;
    std::wstring appPath;
    std::wstring action;
    std::wstring clsid;
    std::wstring cmdLineArgs;
    std::wstring visible;
    std::wstring isMui;
    std::wstring langValueName = L"EN";
    long id = 0;
    long state = 0;
    long addToTop = 0;
    std::vector<Item> subItems;
};
