// The address-book page: its event table, loading, saving, reloading, search, sort, import and
// export, and the popups' documents.
#include "AddressBook.h"

#include "AddressBookPage.h"
#include "addressbook/AddressBookCsv.h"
#include "addressbook/AddressBookRenderer.h"
#include "commands/ShellExecuteCmd.h"
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "common/FunctionTrace.h"
#include "common/ILogger.h"
#include "common/LogComponent.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "localization/ILocalize.h"
#include "plat/replacefile.h"
#include "uimanager/ISettingsPageHost.h"
#include "uimanager/IUIManager.h"
#include "uimanager/PageEventTable.h"

#include <fstream>
#include <thread>
#include <vector>

namespace QVR::DevSett {

namespace {

const wchar_t* const kPopupIndividual = L"addressbook_popup_add_individual";
const wchar_t* const kPopupGroup = L"addressbook_popup_add_group";
const wchar_t* const kLoadingId = L"USER_ADDRESS_BOOK";
const wchar_t* const kSuffix = L" !             ";
const wchar_t* const kUnread = L"The address book has not been read from the device yet. Load it first";

const PageEventTable<AddressBook>::Entry kEvents[] = {
    {L"PAGE_LOAD", &AddressBook::OnPageLoad},
    {L"ADDRESSBOOK_SAVE", &AddressBook::OnPageSave},
    {L"SELECT_OPTION", &AddressBook::OnSelectOption},
    {L"SEARCH_NAME", &AddressBook::OnSearch},
    {L"UPDATE_IND", &AddressBook::OnUpdateIndividual},
    {L"UPDATE_FAX_GRP", &AddressBook::OnUpdateFaxGroup},
    {L"UPDATE_GRP", &AddressBook::OnUpdateSingleGroup},
    {L"UPDATE_EMAIL_GRP", &AddressBook::OnUpdateEmailGroup},
    {L"ON_DELETE_ENTRIES", &AddressBook::OnDeleteEntries},
    {L"ON_ADD_ENTRIES", &AddressBook::OnAddEntries},
    {L"ON_MODIFY_GRP", &AddressBook::OnModifyGroup},
    {L"ADD_POPUP_IND_ENTRY.SAVE", &AddressBook::OnAddIndPopUpSave},
    {L"ADD_MOD_POPUP_GRP.SAVE", &AddressBook::OnAddEditGrpSave},
    {L"ON_RELOAD", &AddressBook::OnReloadAddressBookData},
    {L"ON_IMPORT_EXPORT", &AddressBook::OnAddressBookImportExport},
    {L"IS_DIRTY_SCREEN", &AddressBook::OnIsDirtyScreen},
    {L"SORT_OPTION", &AddressBook::OnSortingOptionChange},
    {L"ON_LOAD_ADDRESSBOOK", &AddressBook::LoadFromDevice},
};
const PageEventTable<AddressBook> kTable(kEvents);

// A file under the suite's page folder.
std::wstring pageFile(const wchar_t* name)
{
    return FileUtil::GetAllUsersFolder() + L"/UIScripts/" + name;
}

// Parses a page document and saves it over the file, for the user alone (0600: it holds the book's
// names and numbers); false when it does not parse or cannot be saved.
bool savePage(const std::wstring& document, const std::wstring& path)
{
    auto parsed = plat::xml::parseMemory(plat::toUtf8(document));
    if (!parsed || !FileUtil::CreateParentFolder(path))
        return false;
    const std::string bytes = plat::xml::serializeDoc(parsed.doc.get());
    return !bytes.empty() && plat::replaceFile(plat::toUtf8(path), bytes, 0600);
}

} // namespace

AddressBook::AddressBook() : pagePath_(pageFile(L"AddressBook.xml"))
{
    opener_ = [](const std::wstring& path) { ShellExecuteCmd::ShellOpen({path}, {}, L""); };
}

AddressBook::~AddressBook() = default;

// Keeps the manager and registers with it.
void AddressBook::SetManager(ISettingsPageHost* manager)
{
    manager_ = manager;
    if (manager != nullptr)
        manager->RegisterPage(L"AddressBook", this);
}

// Keeps the UI manager, registers the two popups and reads the product name.
int AddressBook::initLogicClass(IUIManager* manager)
{
    uiManager_ = manager;
    book_.uiManager = manager;
    if (manager) {
        manager->RegisterLogicClass(kPopupIndividual, this);
        manager->RegisterLogicClass(kPopupGroup, this);
    }
    LoadProductName();
    return 1;
}

// Unregisters the two popups.
int AddressBook::unInitLogicClass()
{
    if (uiManager_) {
        uiManager_->UnRegisterLogicClass(kPopupIndividual);
        uiManager_->UnRegisterLogicClass(kPopupGroup);
    }
    return 1;
}

// Nothing to do when shown.
int AddressBook::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do when hidden.
int AddressBook::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// Runs the handler of the event's table entry; 0 for an event the table does not hold.
int AddressBook::OnEvent(const wchar_t*, const wchar_t* szEvent, const wchar_t* szData, wchar_t* result)
{
    return kTable.Dispatch(*this, szEvent, szData ? szData : L"", result);
}

// Keeps the XML version.
void AddressBook::SetXmlVersion(float version)
{
    xmlVersion_ = version;
}

// The product name from the OEM properties.
void AddressBook::LoadProductName()
{
    productName_.clear();
    if (uiManager_)
        uiManager_->GetOemProperty(L"oem.properties.product_name", productName_);
}

// The translation of a text; the text itself when there is none.
std::wstring AddressBook::Translate(const std::wstring& text)
{
    std::wstring out;
    ILocalize* l = uiManager_ ? uiManager_->GetLocalize() : nullptr;
    if (l && l->GetLocalizedString(text, out) && !out.empty())
        return out;
    return text;
}

// A translated text with its suffix in a box shown here.
int AddressBook::Warn(const std::wstring& text, const std::wstring& suffix, unsigned flags)
{
    return uiManager_ ? uiManager_->ShowMessageBox(Translate(text) + suffix, flags, nullptr) : 0;
}

// A text the UI manager translates and shows.
int AddressBook::ShowLocalized(const std::wstring& text, unsigned flags)
{
    return uiManager_ ? uiManager_->ShowMessageBoxLocalised(text.c_str(), flags, nullptr) : 0;
}

// A text with the "^[INDEX]^" tag shown with its value.
int AddressBook::ShowTagged(const std::wstring& text, const std::wstring& value)
{
    std::wstring values = L"^[" + value + L"]^";
    return uiManager_ ? uiManager_->ShowMessageBoxLocalisedWithTags(text.c_str(), L"^[INDEX]^",
                                                                    values.c_str(), 0x30, nullptr)
                      : 0;
}

// Rebuilds the main list and saves it over the page document.
bool AddressBook::Render(const std::map<std::wstring, std::wstring>& params)
{
    return savePage(BookXml(params), pagePath_);
}

// The main list document; a book not read from the selected device says so in place of its entries.
std::wstring AddressBook::BookXml(const std::map<std::wstring, std::wstring>& params)
{
    std::map<std::wstring, std::wstring> all = params;
    if (!book_.ReadFromSelected() || book_.IsUnread(viewType_))
        all[L"unread"] =
            Translate(L"The address book has not been read from the device yet. Press Load to read it.");
    return AddressBookRenderer(book_).BuildBookXml(all);
}

// PAGE_LOAD: the book's kind and layouts from the configuration document; answers the page path.
int AddressBook::OnPageLoad(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnPageLoad");
    SaveToXML(data);
    abook::answer(result, pagePath_);
    trace.LogReturnValue(pagePath_);
    return 1;
}

// Reads the Directory element, decides the book kind and renders the first page document.
void AddressBook::SaveToXML(const std::wstring& document)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::SaveToXML");
    std::wstring page;
    plat::xml::ParseResult own;
    std::shared_ptr<xmlDoc> shared;
    if (manager_ != nullptr)
        shared = manager_->ParsedDocument(document);
    else
        own = plat::xml::parseMemory(plat::toUtf8(document));
    xmlDoc* parsed = shared ? shared.get() : own.doc.get();
    if (parsed != nullptr) {
        DeviceData device;
        if (uiManager_)
            uiManager_->GetSelectedDevice(&device);
        // The book is under the group the device's document has: a record need not carry the
        // device id that names the configuration document (the device list's own does not).
        bool qvr = device.deviceid.find(L"QVR") != std::wstring::npos || device.isqvrsupported != 0;
        xmlNode* dir =
            plat::xml::selectSingle(parsed, qvr ? "//QVRInfo/Directory" : "//PrinterSettingsInfo/Directory");
        if (dir == nullptr)
            dir = plat::xml::selectSingle(parsed, qvr ? "//PrinterSettingsInfo/Directory" : "//QVRInfo/Directory");
        if (dir) {
            book_.bookKind = 0;
            for (xmlNode* child : plat::xml::childElements(dir)) {
                std::string type;
                plat::xml::attribute(child, "TYPE", type);
                if (plat::equalsNoCaseAscii(type, "USERBASEDADDRESSBOOK")) {
                    book_.bookKind = 1;
                    break;
                }
            }
            book_.ReadDirectory(plat::fromUtf8(plat::xml::serializeNode(dir)));
            // The page is shown anew: another device's book is forgotten, and edits left unsaved
            // (the screen was left over them) give way to the device's book as last read.
            if (book_.ReadFromSelected())
                book_.DiscardEdits();
            else
                book_.Forget();
            viewType_ = book_.bookKind == 1 ? L"userindividual" : L"faxspeeds";
            page = BookXml({{L"type", viewType_}});
        }
    }
    trace.Log(page);
    if (!page.empty() && savePage(page, pagePath_))
        trace.Log(L"UI Script for address book has been created. ");
    else
        trace.Log(L"UI Script for address book has not been created. ");
}

// Runs the read or write on a worker while the loading dialog is up; the worker's exit code.
unsigned AddressBook::RunWorker(bool write)
{
    return RunWorker([this, write] { return write ? book_.Write() : book_.Read(); });
}

// Runs the job on a worker while the loading dialog is up; kWorkerDone when it answered true.
unsigned AddressBook::RunWorker(const std::function<bool()>& job)
{
    unsigned code = 0;
    std::thread worker([this, &job, &code] {
        code = job() ? kWorkerDone : kWorkerFailed;
        if (uiManager_)
            uiManager_->CloseLoadingDialog(kLoadingId);
    });
    if (uiManager_)
        uiManager_->ShowLoadingDialog(102, kLoadingId);
    worker.join();
    return code;
}

// Writes the book to the device behind the loading dialog.
bool AddressBook::RunTransferThread()
{
    return RunWorker(true) == kWorkerDone;
}

// ON_LOAD_ADDRESSBOOK: reads the book behind the loading dialog and renders it, asking first when
// changes would be lost; 1 when it was read. A failed read says so and leaves no list that could be
// taken for the device's.
int AddressBook::LoadFromDevice(const wchar_t*, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::LoadFromDevice");
    if (!ConfirmOverride()) {
        abook::answer(result, L"false");
        return 1;
    }
    const bool read = RunWorker(false) == kWorkerDone;
    if (!read)
        book_.Forget();
    const bool shown = Render({{L"type", viewType_}});
    if (!read)
        Warn(L"The address book could not be read from the device", kSuffix);
    else if (book_.unreadMask != 0)
        Warn(std::wstring(L"Only part of the address book could be read from the device: the ") +
                 ((book_.unreadMask & 1) ? L"phone book" : L"e-mail book") + L" was not read",
             kSuffix);
    std::wstring answerText = read && shown ? L"true" : L"false";
    abook::answer(result, answerText);
    trace.LogReturnValue(answerText);
    return read ? 1 : 0;
}

// Whether changes may be lost: none are unsaved, or the user agreed.
bool AddressBook::ConfirmOverride()
{
    if (book_.modifiedMask == 0)
        return true;
    ILocalize* l = uiManager_ ? uiManager_->GetLocalize() : nullptr;
    bool rtl = l && l->IsRightToLeft();
    std::wstring question = Translate(L"Your changes will be overriden") + (rtl ? L"." : L". \n ") +
                            Translate(L"Do you want to reload the data") + L"?    ";
    return uiManager_ && uiManager_->ShowMessageBox(question, 0x24, nullptr) == 6;
}

// ADDRESSBOOK_SAVE: writes the book to the device it was read from, after reading the device's book
// again: a book another program changed meanwhile is never overwritten. A failed save keeps the
// changes marked.
int AddressBook::OnPageSave(const wchar_t*, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnPageSave");
    abook::answer(result, L"false");
    if (!book_.ReadFromSelected()) {
        Warn(kUnread, kSuffix);
        return 1;
    }
    AddressBookTransfer::DeviceState state = AddressBookTransfer::DeviceState::unreadable;
    const bool written = RunWorker([this, &state] {
                             state = book_.CheckDevice();
                             return state == AddressBookTransfer::DeviceState::same && book_.Write();
                         }) == kWorkerDone;
    if (!written) {
        if (state == AddressBookTransfer::DeviceState::changed) {
            const std::wstring question =
                Translate(
                    L"The address book on the device was changed after it was loaded, by another program "
                    L"or computer. Nothing was saved, so those changes are kept") +
                L".\n" +
                Translate(
                    L"Do you want to load the address book from the device? Your changes will be lost") +
                L"?";
            if (uiManager_ && uiManager_->ShowMessageBox(question, 0x24, nullptr) == 6) {
                if (RunWorker(false) != kWorkerDone) {
                    book_.Forget();
                    Warn(L"The address book could not be read from the device", kSuffix);
                }
                Render({{L"type", viewType_}});
            }
        } else if (state == AddressBookTransfer::DeviceState::unreadable) {
            Warn(L"The address book could not be read from the device before saving. Nothing was saved",
                 kSuffix);
        } else {
            Warn(L"Saving of Addressbook failed", L"", 0x30);
        }
        trace.LogReturnValue(L"false");
        return 1;
    }
    ShowLocalized(L"Changed settings are saved to device successfully", 0x40);
    if (book_.bookKind == 1)
        book_.modifiedMask = 0;
    else
        book_.Read();
    std::wstring answerText = Render({{L"type", viewType_}}) ? L"true" : L"false";
    abook::answer(result, answerText);
    trace.LogReturnValue(answerText);
    return 1;
}

// SELECT_OPTION: shows another list.
int AddressBook::OnSelectOption(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnSelectOption");
    trace.Log(L"type = '" + std::wstring(data) + L"'");
    viewType_ = data;
    abook::answer(result, Render({{L"type", viewType_}}) ? L"true" : L"false");
    return 1;
}

// SEARCH_NAME: shows the entries whose field holds the search text.
int AddressBook::OnSearch(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnSearch");
    trace.Log(L"type = '" + viewType_ + L"'");
    trace.Log(L"name = '" + std::wstring(data) + L"'");
    std::wstring key, text;
    XmlText::GetTagValue(data, L"filter", key);
    XmlText::GetTagValue(data, L"data", text);
    std::map<std::wstring, std::wstring> params{{L"type", viewType_}};
    if (!key.empty() && !text.empty())
        params[key] = text;
    abook::answer(result, Render(params) ? L"true" : L"false");
    return 1;
}

// SORT_OPTION: keeps the sort key for every later rendering.
int AddressBook::OnSortingOptionChange(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnSortingOptionChange");
    trace.Log(L"Sort Option = '" + std::wstring(data) + L"'");
    book_.sortKey = data;
    abook::answer(result, Render({{L"type", viewType_}}) ? L"TRUE" : L"FALSE");
    return 1;
}

// IS_DIRTY_SCREEN: "1" while changes are unsaved.
int AddressBook::OnIsDirtyScreen(const wchar_t*, wchar_t* result)
{
    if (book_.modifiedMask != 0)
        abook::answer(result, L"1");
    return 1;
}

// ON_RELOAD: reads the book again, asking first when changes would be lost.
int AddressBook::OnReloadAddressBookData(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnReloadAddressBookData");
    LoadFromDevice(data, result);
    return 1;
}

// ON_IMPORT_EXPORT: a CSV file chosen in the file browser is imported or exported.
int AddressBook::OnAddressBookImportExport(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnAddressBookImportExport");
    trace.Log(L"command = '" + std::wstring(data) + L"'");
    abook::answer(result, L"false");
    if (!uiManager_)
        return 1;
    if (!book_.HasEntries(viewType_) && viewType_.find(L"email") != std::wstring::npos) {
        Warn(L"Not supported for Email address book", kSuffix);
        return 1;
    }
    const bool import = plat::equalsNoCaseAscii(plat::toUtf8(data), "Import");
    if (!import && !book_.ReadFromSelected()) {
        ShowLocalized(L"Load the address book from the device before exporting it", 0x30);
        return 1;
    }
    std::wstring request;
    XmlText::SetTagValue(request, L"screenid", L"qvrfilebrowser");
    XmlText::SetTagValue(request, L"localizetitle", L"1");
    XmlText::SetTagValue(request, L"title",
                         Translate(import ? L"Import from file" : L"Export to file") + L" (CSV)");
    XmlText::SetTagValue(request, L"ctrl1text", L"(.csv)");
    XmlText::SetTagValue(request, L"mainbtntxt", import ? L"Import" : L"Export");
    XmlText::SetTagValue(request, L"dlgname", import ? L"addressbookimport" : L"addressbookexport");
    XmlText::SetTagValue(request, L"filter", L"CSV Files(*.csv)|*.csv");
    if (!import) {
        XmlText::SetTagValue(request, L"issaveas", L"1");
        XmlText::SetTagValue(request, L"filename", L"phone_book");
        XmlText::SetTagValue(request, L"defaultext", L".csv");
    }
    request = L"<dlgdata>" + request + L"</dlgdata>";
    std::vector<wchar_t> pathBuffer(IUIManager::kDialogResultChars, 0);
    uiManager_->showModalDlg(L"DHTML_DLG", request.c_str(), pathBuffer.data());
    std::wstring path = pathBuffer.data();
    if (path.empty())
        return 1;
    std::wstring message;
    if (!FileUtil::ValidatePath(path, message)) {
        uiManager_->ShowMessageBox(path + L", " + Translate(message), 0x10, nullptr);
        return 0;
    }
    if (!import) {
        std::string text;
        bool built = AddressBookCsv::Export(book_, viewType_, text);
        if (!built) {
            ShowLocalized(L"Entries have failed to export", 0x10);
            return 1;
        }
        if (!FileUtil::CreateParentFolder(path))
            return 1;
        std::ofstream out(plat::toUtf8(path), std::ios::binary | std::ios::trunc);
        if (!out)
            return 1;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            ShowLocalized(L"Entries have failed to export", 0x10);
            return 1;
        }
        ShowLocalized(L"Entries have been exported successfully. This can be imported in " + productName_ +
                          L" Only",
                      0x40);
        if (opener_)
            opener_(path);
        abook::answer(result, L"true");
        return 1;
    }
    if (ShowLocalized(L"All entries in the addressbook would be overwritten. Do you want to continue?", 0x34) ==
        7)
        return 1;
    std::wstring report;
    if (!AddressBookCsv::ImportBook(book_, viewType_, path, report)) {
        std::wstring model;
        if (XmlText::GetTagValue(report, L"Model Incorrect", model) && !model.empty())
            ShowLocalized(
                L"Import of address book failed. The model specified in imported file in not correct.", 0x40);
        else
            Warn(L"Unable to import from the file", kSuffix + ImportRefusal(report));
        return 1;
    }
    // The write goes by the imported books' marks, to this device; they are cleared once it went.
    book_.TieToSelected();
    Render({{L"type", viewType_}});
    if (RunTransferThread()) {
        book_.modifiedMask = 0;
        ShowLocalized(L"Entries have been imported successfully", 0x40);
        abook::answer(result, L"true");
    } else {
        // The file was read: the device did not take the write. The list shows the imported book,
        // which stays marked, so that Save sends what the screen shows.
        Warn(L"Saving of Addressbook failed",
             L"\n" + Translate(L"The imported entries are kept: Save sends them to the device."), 0x10);
        abook::answer(result, L"unsaved");
    }
    return 1;
}

// Why an import was refused, from its report: the first refused row with the limit it met, and how
// many rows were refused, each on a line.
std::wstring AddressBook::ImportRefusal(const std::wstring& report)
{
    std::wstring out;
    std::wstring row, count;
    if (XmlText::GetTagValue(report, L"Refused Row", row) && !row.empty())
        out += L"\n" + row;
    if (XmlText::GetTagValue(report, L"Rejected Rows", count) && !count.empty())
        out += L"\n" + Translate(L"Rejected Rows") + L": " + count;
    return out;
}

// The popup documents: the add-individual popup and the group popup; 0 for any other screen.
int AddressBook::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::initialize");
    std::wstring id = szScreenId ? szScreenId : L"";
    trace.Log(L"sceenId = '" + id + L"'");
    std::wstring path, document;
    AddressBookRenderer renderer(book_);
    if (StringUtil::EqualNoCase(id, kPopupIndividual)) {
        path = pageFile(L"addressbook_popup_add_individual.xml");
        document = renderer.BuildAddIndividualXml(viewType_);
    } else if (StringUtil::EqualNoCase(id, kPopupGroup)) {
        path = pageFile(L"addressbook_popup_add_group.xml");
        document = renderer.BuildGroupPopupXml(viewType_, editedGroup_);
    }
    trace.Log(L"strXml = '" + document + L"'");
    if (document.empty() || !savePage(document, path)) {
        trace.LogReturnValue(L"FALSE");
        return 0;
    }
    if (page)
        std::wcsncpy(page, path.c_str(), 259);
    trace.LogReturnValue(L"TRUE");
    return 1;
}

} // namespace QVR::DevSett

// The address-book page for the settings manager.
std::unique_ptr<IHostedSettingsPage> CreateAddressBookPage()
{
    return std::make_unique<QVR::DevSett::AddressBook>();
}
