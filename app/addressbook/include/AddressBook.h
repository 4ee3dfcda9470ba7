// The address-book page of the device settings screen and its two popups: loads, shows, edits,
// saves, imports and exports the device's address book.
#pragma once

#include "addressbook/AddressBookTransfer.h"
#include "uimanager/IHostedSettingsPage.h"

#include <functional>
#include <map>
#include <string>

namespace QVR::DevSett {

class AddressBook : public IHostedSettingsPage {
public:
    AddressBook();
    ~AddressBook() override;
    AddressBook(const AddressBook&) = delete;
    AddressBook& operator=(const AddressBook&) = delete;

    // Keeps the manager and registers the page with it as "AddressBook".
    void SetManager(ISettingsPageHost* manager) override;
    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // The configuration document's XML version, kept after every document read.
    void SetXmlVersion(float version) override;
    float GetXmlVersion() const override { return xmlVersion_; }

    // Page events.
    int OnPageLoad(const wchar_t* data, wchar_t* result);
    int OnPageSave(const wchar_t* data, wchar_t* result);
    int OnSelectOption(const wchar_t* data, wchar_t* result);
    int OnSearch(const wchar_t* data, wchar_t* result);
    int OnUpdateIndividual(const wchar_t* data, wchar_t* result);
    int OnUpdateFaxGroup(const wchar_t* data, wchar_t* result);
    int OnUpdateSingleGroup(const wchar_t* data, wchar_t* result);
    int OnUpdateEmailGroup(const wchar_t* data, wchar_t* result);
    int OnDeleteEntries(const wchar_t* data, wchar_t* result);
    int OnAddEntries(const wchar_t* data, wchar_t* result);
    int OnModifyGroup(const wchar_t* data, wchar_t* result);
    int OnAddIndPopUpSave(const wchar_t* data, wchar_t* result);
    int OnAddEditGrpSave(const wchar_t* data, wchar_t* result);
    int OnReloadAddressBookData(const wchar_t* data, wchar_t* result);
    int OnAddressBookImportExport(const wchar_t* data, wchar_t* result);
    int OnIsDirtyScreen(const wchar_t* data, wchar_t* result);
    int OnSortingOptionChange(const wchar_t* data, wchar_t* result);
    int LoadFromDevice(const wchar_t* data, wchar_t* result);

    // Decides the book's kind from the configuration document and writes the first page document.
    void SaveToXML(const std::wstring& document);
    // Writes the book to the device behind the loading dialog; true when it went.
    bool RunTransferThread();

    AddressBookTransfer& Book() { return book_; }
    const std::wstring& ViewType() const { return viewType_; }
    const std::wstring& PageDocumentPath() const { return pagePath_; }
    // Opens an exported file in its associated program (replaceable by tests).
    using DocumentOpener = std::function<void(const std::wstring& path)>;
    void SetDocumentOpener(DocumentOpener opener) { opener_ = std::move(opener); }

    static constexpr unsigned kWorkerDone = 3333;
    static constexpr unsigned kWorkerFailed = 4444;

private:
    // Runs a read or a write on a worker behind the loading dialog; the worker's exit code.
    unsigned RunWorker(bool write);
    unsigned RunWorker(const std::function<bool()>& job);
    // Whether unsaved changes may be dropped: none, or the user said Yes.
    bool ConfirmOverride();
    // Rebuilds the main list document and saves it; true when it parsed.
    bool Render(const std::map<std::wstring, std::wstring>& params);
    std::wstring BookXml(const std::map<std::wstring, std::wstring>& params);
    void LoadProductName();
    // Message helpers: translated here and shown, or translated by the UI manager.
    int Warn(const std::wstring& text, const std::wstring& suffix, unsigned flags = 0x30);
    int ShowLocalized(const std::wstring& text, unsigned flags);
    int ShowTagged(const std::wstring& text, const std::wstring& value);
    std::wstring Translate(const std::wstring& text);
    // The shared procedure of the three group updates.
    int UpdateGroup(const wchar_t* data, wchar_t* result, const char* path, int kind);
    int ShowGroupPopup(wchar_t* result);
    // The lines that say why an import was refused, from its report.
    std::wstring ImportRefusal(const std::wstring& report);

    ISettingsPageHost* manager_ = nullptr;
    IUIManager* uiManager_ = nullptr;
    float xmlVersion_ = 0.0f;
    std::wstring pagePath_;
    AddressBookTransfer book_;
    std::wstring viewType_;
    std::wstring productName_;
    int editedGroup_ = -1;
    DocumentOpener opener_;
};

} // namespace QVR::DevSett
