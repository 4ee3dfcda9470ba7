// The logic of the supplies screen "OrderSupplies": it writes what the page shows into the screen
// document "OrderSupplies.xml" of the user's page folder (the answering devices in the order asked,
// the toner levels, picture and order link of one of them) and asks the page to reload it. The
// page's four events come through the UI manager, on the UI thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "alertbase/ILogicClass.h"
#include "ordersupply/OrderDeviceRecord.h"
#include "ordersupply/TonerLevels.h"

namespace Alert {
class IUIManager;
}

namespace OrderSupply {

class OrderSupplies : public Alert::ILogicClass {
public:
    // The screen's name as the UI manager files it and the page's script object names it.
    static constexpr const wchar_t* kScreen = L"OrderSupplies";
    // Sort key texts.
    static constexpr const wchar_t* kByName = L"PrinterName";
    static constexpr const wchar_t* kByEmptyToner = L"Empty toner";
    // Answering devices by their sort key, in the order the page lists them.
    using SortedDevices = std::map<std::wstring, OrderDeviceRecord>;
    // A level's text to its colour.
    using LevelColours = std::map<std::wstring, std::wstring>;

    // The process-wide logic, created on first use.
    static OrderSupplies* Instance();
    // Deletes it; nothing when there is none.
    static void DestroyInstance();

    // The document's path in the user's page folder and the English language name.
    OrderSupplies();
    virtual ~OrderSupplies();
    OrderSupplies(const OrderSupplies&) = delete;
    OrderSupplies& operator=(const OrderSupplies&) = delete;

    // Runs the page load, then puts the document's path into `page` (260 characters).
    int initializeScreen(const wchar_t* screen, wchar_t* page) override;
    // Registers with the UI manager and takes the user's language name.
    int Initialize(Alert::IUIManager* manager) override;
    int UnInitialize() override;
    // "Show Done".
    int OnShown(const wchar_t* text, wchar_t* result) override;
    int OnHidden(const wchar_t* text, wchar_t* data) override;
    // The page event's handler by its exact name; 0 for an event of another name.
    int OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data, wchar_t* result) override;

    // Calls the page's "Reload". 1.
    int Reload();

    // The page events.
    int OnPageLoad(const wchar_t* data, wchar_t* result);
    int OnSelectChange(const wchar_t* data, wchar_t* result);
    int OnSortByName(const wchar_t* data, wchar_t* result);
    int OnSortByEmptyToner(const wchar_t* data, wchar_t* result);

    // Writes the answering devices by name into "sortedlist".
    int FillSortedList();
    // The records of the saved list's text (the "devicelist" element) in its order; false when it
    // holds no list.
    bool ReadDeviceList(const std::wstring& value, std::vector<OrderDeviceRecord>& records);
    // The record of an item's (or the saved list's entry's) attributes. 1.
    int FillDevInfo(OrderDeviceRecord& record, const xmlNode* element);
    // The device's picture into the element's "src". 1.
    int FillImageInfo(const OrderDeviceRecord& record, xmlNode* image);
    // The device's toners into the toner-info element and its order link into the order element: 1
    // when the device answered, else 0 (no toners, no link, the order element marked unreadable).
    int FillTonerInfo(xmlNode* order, const OrderDeviceRecord& record, xmlNode* tonerInfo);
    // The device's levels, each level's text to its colour. 1.
    int GetTonerValues(const OrderDeviceRecord& record, LevelColours& levels);

    // The answering devices of the saved list by "PrinterName" or "Empty toner"; another key leaves
    // the map as it is and answers 1.
    int SortDeviceList(const std::wstring& key, SortedDevices& devices);
    // By name: false (map unchanged) without a saved device list.
    bool SortByPrinterName(SortedDevices& devices);
    // Emptiest toner first. 1.
    int SortByEmptyToner(SortedDevices& devices);
    // Whether the device answers now.
    bool IsDeviceReachable(const OrderDeviceRecord& record);
    // The name (with the maker word in front), ":" and the port. 1.
    int MakeNameKey(const OrderDeviceRecord& record, std::wstring& key);

    const std::wstring& DocumentPath() const { return documentPath_; }
    const std::wstring& LanguageName() const { return languageName_; }

private:
    // What one device of the saved list answered, asked beside the others.
    struct Answer {
        OrderDeviceRecord record;
        bool reachable = false;
        LevelColours levels;
    };
    using Handler = int (OrderSupplies::*)(const wchar_t*, wchar_t*);

    // The saved list's entries, asked side by side (the levels too when asked); false without a
    // saved list. Those that did not answer are kept in silent_, in list order.
    bool AskSavedDevices(bool withLevels, std::vector<Answer>& answers);
    // Writes the devices of the key into "sortedlist"; with `reload` saves and reloads the page.
    int WriteSortedList(const std::wstring& key, bool reload);
    // The items' attributes of one record.
    void SetItemAttributes(xmlNode* item, const OrderDeviceRecord& record);
    // The link with every "[LANGUAGE_CODE]" made the user's language name.
    std::wstring WithLanguage(const std::wstring& link) const;
    // The device's link, toner identifiers and levels: 0 when it answered.
    long ReadDevice(const OrderDeviceRecord& record, bool wakeFirst, std::wstring& link, ColourIds& ids,
                    ColourLevels& levels);

    Alert::IUIManager* manager_ = nullptr;
    std::wstring documentPath_;
    std::vector<std::wstring> attributes_;
    std::wstring languageName_ = L"en";
    std::map<std::wstring, Handler> events_;
    // The saved list's devices that did not answer the last sort's question.
    std::vector<OrderDeviceRecord> silent_;
};

} // namespace OrderSupply
