// The address-book page's handlers of individual entries, of adding and of deleting.
#include "AddressBook.h"

#include "AddressBookPage.h"
#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/ILogger.h"
#include "common/LogComponent.h"
#include "uimanager/IUIManager.h"

namespace QVR::DevSett {

namespace {

const wchar_t* const kSuffix = L" !             ";
const wchar_t* const kUnread = L"The address book has not been read from the device yet. Load it first";
const wchar_t* const kInvalidName =
    L"Please enter a valid name. Valid characters : A~Z, a~z, 0~9, symbols(SPACE + - . , ' * # @).";

// The record mode of a view type: 1 speed dials, 0 user-based, 2 anything else.
int modeOf(const std::wstring& type)
{
    std::string t = plat::toLowerAscii(plat::toUtf8(type));
    return t == "faxspeeds" ? 1 : t == "userindividual" ? 0 : 2;
}

// Whether the lower-cased view type is one of the names.
bool isOneOf(const std::wstring& type, std::initializer_list<const char*> names)
{
    std::string t = plat::toLowerAscii(plat::toUtf8(type));
    for (const char* n : names)
        if (t == n)
            return true;
    return false;
}

} // namespace

// The checks shared by UPDATE_IND and ADD_POPUP_IND_ENTRY.SAVE; the warning shown when one fails.
static bool checkIndividual(AddressBook&, int mode, const std::wstring& name, const std::wstring& email,
                            const std::wstring& number, std::wstring& warning, std::wstring& suffix)
{
    suffix = kSuffix;
    if (!name.empty() && !AddressBookTransfer::IsValidName(name)) {
        warning = kInvalidName;
        suffix.clear();
    } else if (mode == 1 && number.empty()) {
        warning = L"Please enter a valid Fax number";
    } else if (mode == 2 && (email.empty() || !AddressBookTransfer::IsValidEmail(email))) {
        warning = L"Please enter a valid Email";
    } else if (mode == 0 && number.empty() && email.empty()) {
        warning = L"Please enter a valid Fax Number or Email";
    } else if (mode == 0 && !email.empty() && !AddressBookTransfer::IsValidEmail(email)) {
        warning = L"Please enter a valid Email";
    } else if (mode == 0 && !AddressBookTransfer::IsValidFaxNumber(number)) {
        warning = L"Please enter a valid Fax number";
    }
    return warning.empty();
}

// UPDATE_IND: stores a changed entry; "true" only when it was stored.
int AddressBook::OnUpdateIndividual(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnUpdateIndividual");
    trace.Log(L"szData = '" + std::wstring(data) + L"'.");
    abook::EventData d(data, "/ind");
    if (!d.ok())
        return 1;
    const int mode = modeOf(d.get("type"));
    const std::wstring index = d.get("index"), name = d.get("name"), email = d.get("email"),
                       number = d.get("number");
    std::wstring warning, suffix;
    if (!checkIndividual(*this, mode, name, email, number, warning, suffix)) {
        Warn(warning, suffix);
        return 1;
    }
    if (!book_.FitsIndividual(name, email, number, mode)) {
        Warn(L"The name, fax number or e-mail is longer than the device holds", kSuffix);
        return 1;
    }
    if (!book_.UpdateIndividual(abook::toInt(index), name, email, number, mode)) {
        if (mode == 0 && abook::toInt(index) >= 1 &&
            abook::toInt(index) <= static_cast<int>(book_.userRecords.size()) &&
            book_.userRecords[abook::toInt(index) - 1].faxJobLock == 1)
            ShowTagged(L"The address ^[INDEX]^ cannot be edited because it is now used in fax job", index);
        return 1;
    }
    abook::answer(result, L"true");
    trace.LogReturnValue(L"true");
    return 1;
}

// ADD_POPUP_IND_ENTRY.SAVE: stores a new entry and renders the list.
int AddressBook::OnAddIndPopUpSave(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnAddIndPopUpSave");
    trace.Log(L"szData = '" + std::wstring(data) + L"'.");
    abook::answer(result, L"false");
    abook::EventData d(data, "/ind");
    if (!d.ok())
        return 1;
    const int mode = modeOf(d.get("type"));
    const std::wstring name = d.get("name"), email = d.get("email"), number = d.get("number");
    std::wstring warning, suffix;
    if (!checkIndividual(*this, mode, name, email, number, warning, suffix)) {
        Warn(warning, suffix);
        return 1;
    }
    if (!book_.FitsIndividual(name, email, number, mode)) {
        Warn(L"The name, fax number or e-mail is longer than the device holds", kSuffix);
        return 1;
    }
    if (!book_.ReadFromSelected()) {
        Warn(kUnread, kSuffix);
        return 1;
    }
    if (!book_.AddIndividual(abook::toInt(d.get("index")), name, email, number, mode)) {
        // The checks above passed: the entry's number is no slot of this list.
        Warn(L"The entry number " + d.get("index") + L" is not an entry of this list", kSuffix);
        return 1;
    }
    if (Render({{L"type", viewType_}}))
        abook::answer(result, L"true");
    return 1;
}

// ON_ADD_ENTRIES: opens the popup that adds to the current list when it has room.
int AddressBook::OnAddEntries(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnAddEntries");
    trace.Log(L"szData = '" + std::wstring(data) + L"'.");
    if (!uiManager_)
        return 1;
    DeviceData device;
    uiManager_->GetSelectedDevice(&device);
    if (device.isusb == 0 && book_.bookKind != 1 && viewType_.find(L"email") != std::wstring::npos) {
        Warn(L"Not supported for network devices", kSuffix);
        return 1;
    }
    if (!book_.ReadFromSelected() || book_.IsUnread(viewType_)) {
        Warn(kUnread, kSuffix);
        return 1;
    }
    if (!book_.HasEntries(viewType_)) {
        Warn(L"Type of address book is not supported by the device", kSuffix);
        return 1;
    }
    if (book_.CountFreeSlots(viewType_) < 1) {
        Warn(L"No more entries can be added", kSuffix);
        return 1;
    }
    if (isOneOf(viewType_, {"faxgroups", "emailgroups", "userfaxgroups", "usergroups", "useremailgroups"})) {
        editedGroup_ = -1;
        return ShowGroupPopup(result);
    }
    if (isOneOf(viewType_, {"faxspeeds", "emaillocals", "userindividual"})) {
        wchar_t reply[abook::kAnswerChars] = {};
        uiManager_->showModalDlg(
            L"DHTML_DLG", L"<dlgdata><screenid>addressbook_popup_add_individual</screenid></dlgdata>", reply);
        abook::answer(result, reply);
    }
    return 1;
}

// Opens the group popup for the edited group index and answers its result.
int AddressBook::ShowGroupPopup(wchar_t* result)
{
    wchar_t reply[abook::kAnswerChars] = {};
    uiManager_->showModalDlg(L"DHTML_DLG",
                             L"<dlgdata><screenid>addressbook_popup_add_group</screenid></dlgdata>", reply);
    abook::answer(result, reply);
    return 1;
}

// ON_DELETE_ENTRIES: deletes the listed entries or groups after asking.
int AddressBook::OnDeleteEntries(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnDeleteEntries");
    trace.Log(L"szData = '" + std::wstring(data) + L"'.");
    abook::answer(result, L"false");
    abook::EventData d(data, "/entries");
    if (!d.ok() || !uiManager_)
        return 1;
    const std::wstring items = d.get("items");
    std::list<int> numbers;
    if (items.empty() || AddressBookTransfer::ParseIndexList(items, numbers) == 0) {
        Warn(L"No entries are selected for deletion", kSuffix);
        return 1;
    }
    const std::string type = plat::toLowerAscii(plat::toUtf8(d.get("type")));
    const bool groups = type == "faxgroups" || type == "groups" || type == "emailgroups";
    const bool individuals = type == "faxspeeds" || type == "emaillocals" || type == "userindividual";
    if (!groups && !individuals)
        return 1; // a list this page does not know: nothing to delete
    std::wstring question = groups ? Translate(L"Delete selected Group(s) ?")
                                   : Translate(L"Delete selected addresses") + L" ?             ";
    if (uiManager_->ShowMessageBox(question, 0x24, nullptr) == 7)
        return 1;
    std::wstring locked;
    for (int n : numbers) {
        if (type == "faxgroups")
            book_.DeleteFaxGroup(n);
        else if (type == "groups")
            book_.DeleteSingleGroup(n);
        else if (type == "emailgroups")
            book_.DeleteEmailGroup(n);
        else if (!book_.DeleteIndividual(n, modeOf(d.get("type"))))
            locked += L"[" + std::to_wstring(n) + L"]";
    }
    if (!locked.empty())
        ShowTagged(L"The address(s) ^[INDEX]^ cannot be deleted because it is now used in fax job", locked);
    if (Render({{L"type", viewType_}}))
        abook::answer(result, L"true");
    return 1;
}

} // namespace QVR::DevSett
