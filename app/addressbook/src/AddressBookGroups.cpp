// The address-book page's handlers of groups: updates from the list, the popup's save.
#include "AddressBook.h"

#include "AddressBookPage.h"
#include "addressbook/AddressBookCsv.h"
#include "common/FunctionTrace.h"
#include "common/ILogger.h"
#include "common/LogComponent.h"
#include "common/StringUtil.h"
#include "uimanager/IUIManager.h"

namespace QVR::DevSett {

namespace {

const wchar_t* const kSuffix = L" !             ";
using Kind = AddressBookTransfer::GroupKind;

// The kind of group a popup's view type edits; -1 for none.
int kindOf(const std::wstring& type)
{
    std::string t = plat::toLowerAscii(plat::toUtf8(type));
    if (t == "faxgroups" || t == "userfaxgroups")
        return Kind::kFaxGroup;
    if (t == "emailgroups" || t == "useremailgroups")
        return Kind::kEmailGroup;
    if (t == "usergroups")
        return Kind::kSingleGroup;
    return -1;
}

} // namespace

// The two-part invalid-name warning.
static std::wstring invalidName(const std::function<std::wstring(const std::wstring&)>& translate)
{
    return translate(L"Please enter a valid name") +
           translate(L". Valid characters : A~Z, a~z, 0~9, symbols(SPACE + - . , ' * # @) .");
}

// Whether the name is free among the groups of the kind, the group `except` itself aside.
static bool nameFree(const AddressBookTransfer& b, int kind, const std::wstring& name, int except)
{
    return kind == Kind::kFaxGroup     ? b.IsFaxGroupNameUnique(name, except)
           : kind == Kind::kEmailGroup ? b.IsEmailGroupNameUnique(name, except)
                                       : b.IsSingleGroupNameUnique(name, except);
}

// Whether the member list stays within the kind's limit; the limit is reported.
static bool withinLimit(const AddressBookTransfer& b, int kind, const std::wstring& members, int& limit)
{
    if (kind == Kind::kEmailGroup)
        return b.CheckEmailGroupMemberLimit(members, limit);
    if (kind == Kind::kSingleGroup)
        return b.CheckSingleGroupMemberLimit(members, limit);
    return true;
}

// UPDATE_FAX_GRP, UPDATE_GRP, UPDATE_EMAIL_GRP: a new name and member list for an existing group.
int AddressBook::UpdateGroup(const wchar_t* data, wchar_t* result, const char* path, int kind)
{
    abook::EventData d(data, path);
    if (!d.ok())
        return 1;
    const int group = abook::toInt(d.get("index"));
    const std::wstring name = d.get("name");
    std::wstring entries = d.get("entries");
    if (entries.empty()) {
        std::wstring present = StringUtil::ToWide(book_.GetGroupMemberList(kind, group));
        if (!present.empty())
            entries = L"[" + StringUtil::ReplaceAll(present, L";", L"][") + L"]";
    }
    auto translate = [this](const std::wstring& t) { return Translate(t); };
    if (name.empty()) {
        Warn(L"Please enter a valid Group name", kSuffix);
        return 1;
    }
    if (!AddressBookTransfer::IsValidName(name)) {
        Warn(invalidName(translate), L"");
        return 1;
    }
    if (!book_.FitsGroupName(kind, name)) {
        Warn(L"The group name is longer than the device holds", kSuffix);
        return 1;
    }
    int limit = 0;
    if (!withinLimit(book_, kind, entries, limit)) {
        Warn(Translate(L"Number of group members cannot exceed the maximum limit. Maximum Limit:") +
                 std::to_wstring(limit),
             L"");
        return 1;
    }
    if (!nameFree(book_, kind, name, group)) {
        Warn(L"Group name already exists. Please enter a new name.", L"");
        return 1;
    }
    bool stored = kind == Kind::kFaxGroup     ? book_.UpdateFaxGroup(group, name, entries)
                  : kind == Kind::kEmailGroup ? book_.UpdateEmailGroup(group, name, entries)
                                              : book_.UpdateSingleGroup(group, name, entries);
    if (stored)
        abook::answer(result, L"true");
    return 1;
}

int AddressBook::OnUpdateFaxGroup(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnUpdateFaxGroup");
    trace.Log(L"szData = '" + std::wstring(data) + L"'.");
    return UpdateGroup(data, result, "/faxgrp", Kind::kFaxGroup);
}

int AddressBook::OnUpdateSingleGroup(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnUpdateSingleGroup");
    trace.Log(L"szData = '" + std::wstring(data) + L"'.");
    return UpdateGroup(data, result, "/grp", Kind::kSingleGroup);
}

int AddressBook::OnUpdateEmailGroup(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnUpdateEmailGroup");
    trace.Log(L"szData = '" + std::wstring(data) + L"'.");
    return UpdateGroup(data, result, "/emailgrp", Kind::kEmailGroup);
}

// ON_MODIFY_GRP: opens the group popup for the group number in the data.
int AddressBook::OnModifyGroup(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnModifyGroup");
    trace.Log(L"szData = '" + std::wstring(data) + L"'.");
    std::string v = plat::toLowerAscii(plat::toUtf8(viewType_));
    if (!uiManager_ || !(v == "faxgroups" || v == "emailgroups" || v == "userfaxgroups" ||
                         v == "usergroups" || v == "useremailgroups"))
        return 1;
    editedGroup_ = abook::toInt(data);
    return ShowGroupPopup(result);
}

// ADD_MOD_POPUP_GRP.SAVE: stores a new group or the edited one and renders the list.
int AddressBook::OnAddEditGrpSave(const wchar_t* data, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBook::OnAddEditGrpSave");
    trace.Log(L"szData = '" + std::wstring(data) + L"'.");
    abook::answer(result, L"false");
    abook::EventData d(data, "/group");
    if (!d.ok())
        return 1;
    const std::wstring name = d.get("name"), items = d.get("items");
    const bool adding = plat::equalsNoCaseAscii(plat::toUtf8(d.get("isadd")), "1");
    auto translate = [this](const std::wstring& t) { return Translate(t); };
    if (name.empty()) {
        Warn(L"Please enter a valid name", kSuffix);
        return 1;
    }
    if (!AddressBookTransfer::IsValidName(name)) {
        Warn(invalidName(translate), L"");
        return 1;
    }
    std::list<int> members;
    AddressBookTransfer::ParseIndexList(items, members);
    if (book_.bookKind != 1 && members.empty()) {
        Warn(L"Please select at least one individual entry", kSuffix);
        return 1;
    }
    const int group = abook::toInt(d.get("index"));
    const int kind = kindOf(d.get("type"));
    if (kind < 0)
        return 1;
    if (!book_.FitsGroupName(kind, name)) {
        Warn(L"The group name is longer than the device holds", kSuffix);
        return 1;
    }
    int limit = 0;
    if (!withinLimit(book_, kind, items, limit)) {
        Warn(Translate(L"Number of group members cannot exceed the maximum limit. Maximum Limit:") +
                 std::to_wstring(limit),
             L"");
        return 1;
    }
    // An edit may keep the group's own name.
    const bool nameKept = !adding && d.get("NameChanged") == L"false";
    if (!nameKept && !nameFree(book_, kind, name, adding ? 0 : group)) {
        Warn(L"Group name already exists. Please enter a new name.", L"");
        return 1;
    }
    bool stored = false;
    if (adding)
        stored = kind == Kind::kFaxGroup     ? book_.AddFaxGroup(group, name, items)
                 : kind == Kind::kEmailGroup ? book_.AddEmailGroup(group, name, items)
                                             : book_.AddSingleGroup(group, name, items);
    else
        stored = kind == Kind::kFaxGroup     ? book_.UpdateFaxGroup(group, name, items)
                 : kind == Kind::kEmailGroup ? book_.UpdateEmailGroup(group, name, items)
                                             : book_.UpdateSingleGroup(group, name, items);
    if (stored && Render({{L"type", viewType_}}))
        abook::answer(result, L"true");
    return 1;
}

} // namespace QVR::DevSett
