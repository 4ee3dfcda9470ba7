// The main list document, the add-individual popup and the group popup of the address book.
#include "addressbook/AddressBookRenderer.h"

#include "RecordText.h"
#include "addressbook/AddressBookTransfer.h"
#include "common/XmlText.h"
#include "plat/text.h"

namespace {

const wchar_t* const kNoEntry = L"<nonode msg=\"No entry found.\"/>";
const wchar_t* const kProlog = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// A value ready for an attribute.
std::wstring attr(const std::wstring& value)
{
    return XmlText::EscapeAttribute(value);
}

// An empty element with attributes in the given order.
std::wstring entry(const wchar_t* element,
                   std::initializer_list<std::pair<const wchar_t*, std::wstring>> attrs)
{
    std::wstring out = L"<" + std::wstring(element);
    for (const auto& a : attrs)
        out += L" " + std::wstring(a.first) + L"=\"" + attr(a.second) + L"\"";
    return out + L"/>";
}

// Whether the lower-cased text holds the lower-cased search text.
bool matches(const std::wstring& text, const std::wstring& lowerSearch)
{
    return lowerSearch.empty() || plat::toLower(text).find(lowerSearch) != std::wstring::npos;
}

// A number or address shown as its first 15 characters and "..." when longer.
std::wstring cut(const std::wstring& text)
{
    return text.size() > 15 ? text.substr(0, 15) + L"..." : text;
}

std::wstring wrap(const std::wstring& element, const std::wstring& entries)
{
    return L"<" + element + L">" + (entries.empty() ? std::wstring(kNoEntry) : entries) + L"</" + element +
           L">";
}

} // namespace

// Replaces every "&" by "&amp;".
void AddressBookRenderer::EscapeAmpersands(std::wstring& text)
{
    for (std::size_t at = text.find(L'&'); at != std::wstring::npos; at = text.find(L'&', at + 5))
        text.replace(at, 1, L"&amp;");
}

// The section of a view type; empty for a view type that is none of the eight.
std::wstring AddressBookRenderer::Section(const std::wstring& type, const std::wstring& name,
                                          const std::wstring& email, const std::wstring& number) const
{
    const AddressBookTransfer& b = book_;
    std::wstring out;
    auto legacy = [&](const std::vector<BookRecord>& table, const BookLayout& l, bool groups,
                      const wchar_t* element, const wchar_t* field) {
        int first = groups ? l.groupStartEntry : 0;
        int end = groups ? l.totalEntries : l.groupStartEntry;
        for (int r = std::max(0, first); r < end && r < static_cast<int>(table.size()); ++r) {
            std::wstring n = abook::fieldText(table[r].name, l.nameSize, kRecordNameWidth);
            if (n.empty() || !matches(n, name))
                continue;
            if (groups) {
                out += entry(L"group", {{L"Index", std::to_wstring(r - first)},
                                        {L"Name", n},
                                        {L"Count", std::to_wstring(table[r].memberCount)}});
                continue;
            }
            std::wstring v = abook::fieldText(table[r].number, l.numberSize, kRecordFieldWidth);
            const std::wstring& search = std::wstring(field) == L"Number" ? number : email;
            if (v.empty() || !matches(v, search))
                continue;
            out += entry(element, {{L"Index", std::to_wstring(r)}, {L"Name", n}, {field, v}});
        }
    };
    const UserBookLayout& u = b.userBook;
    auto userGroups = [&](int first, int end) {
        for (int r = std::max(0, first); r < end && r < static_cast<int>(b.userRecords.size()); ++r) {
            std::wstring n = abook::fieldText(b.userRecords[r].name, u.nameSize, kRecordNameWidth);
            if (n.empty() || !matches(n, name))
                continue;
            out += entry(L"group", {{L"Index", std::to_wstring(r - first + 1)},
                                    {L"Name", n},
                                    {L"Count", std::to_wstring(b.userRecords[r].memberCount)}});
        }
    };
    if (b.bookKind == 0) {
        if (type == L"faxspeeds")
            legacy(b.faxRecords, b.faxBook, false, L"speed", L"Number");
        else if (type == L"faxgroups")
            legacy(b.faxRecords, b.faxBook, true, L"group", L"");
        else if (type == L"emaillocals")
            legacy(b.emailRecords, b.emailBook, false, L"local", L"Email");
        else if (type == L"emailgroups")
            legacy(b.emailRecords, b.emailBook, true, L"group", L"");
        else
            return {};
        return wrap(type, out);
    }
    if (type == L"userindividual") {
        for (int r = 0; r < u.individualCount && r < static_cast<int>(b.userRecords.size()); ++r) {
            const UserBookRecord& rec = b.userRecords[r];
            std::wstring n = abook::fieldText(rec.name, u.nameSize, kRecordNameWidth);
            std::wstring num = abook::fieldText(rec.number, u.numberSize, kRecordFieldWidth);
            std::wstring mail = abook::fieldText(rec.email, u.emailSize, kRecordFieldWidth);
            bool byNumber = !num.empty() && email.empty() && matches(num, number);
            bool byMail = !mail.empty() && number.empty() && matches(mail, email);
            if (!matches(n, name) || !(byNumber || byMail))
                continue;
            std::wstring e = L"<local Index=\"" + std::to_wstring(r + 1) + L"\" Name=\"" + attr(n) +
                             L"\" Number=\"" + attr(num) + L"\"";
            if (u.emailSupported == 1)
                e += L" Email=\"" + attr(mail) + L"\"";
            out += e + L"/>";
        }
        return wrap(L"userindividual", out);
    }
    if (type == L"userfaxgroups") {
        userGroups(u.individualCount, u.individualCount + u.faxGroupCount);
        return wrap(L"faxgroups", out);
    }
    if (type == L"useremailgroups") {
        userGroups(u.individualCount + u.faxGroupCount, u.totalEntries);
        return wrap(L"emailgroups", out);
    }
    if (type == L"usergroups") {
        userGroups(u.individualCount, u.individualCount + u.singleGroupCount);
        return wrap(L"groups", out);
    }
    return {};
}

// The main list document.
std::wstring AddressBookRenderer::BuildBookXml(const std::map<std::wstring, std::wstring>& params) const
{
    auto get = [&](const wchar_t* key) {
        auto it = params.find(key);
        return it == params.end() ? std::wstring() : plat::toLower(it->second);
    };
    const std::wstring type = get(L"type"), name = get(L"name"), email = get(L"email"),
                       number = get(L"number");
    const AddressBookTransfer& b = book_;
    const UserBookLayout& u = b.userBook;
    std::wstring section = Section(type, name, email, number);
    // A book not read yet lists nothing, and says why.
    if (auto unread = params.find(L"unread"); unread != params.end()) {
        const std::wstring none = kNoEntry, told = L"<nonode msg=\"" + attr(unread->second) + L"\"/>";
        for (std::size_t at = section.find(none); at != std::wstring::npos;
             at = section.find(none, at + told.size()))
            section.replace(at, none.size(), told);
    }
    if (b.bookKind == 0)
        return std::wstring(kProlog) +
               L"<?xml-stylesheet href=\"LegacyAddressBook.xslt\" type=\"text/xsl\"?>" +
               L"<addresbook type=\"legacy\" label=\"" + attr(u.bookLabel) + L"\">" + section +
               L"</addresbook>";
    if (b.bookKind != 1)
        return {};
    std::wstring search = !name.empty() ? name : !email.empty() ? email : number;
    std::wstring kind = !name.empty()     ? L"name"
                        : !email.empty()  ? L"email"
                        : !number.empty() ? L"number"
                                          : L"";
    return std::wstring(kProlog) + L"<?xml-stylesheet href=\"UserAddressBook.xslt\" type=\"text/xsl\"?>" +
           L"<addresbook type=\"userbased\" emailbook = \"" + (u.emailSupported == 1 ? L"true" : L"false") +
           L"\" SaveButton=\"" + (b.modifiedMask != 0 ? L"false" : L"true") + L"\" SearchString=\"" +
           attr(search) + L"\" group=\"" + (u.singleGroup ? L"true" : L"false") + L"\" label=\"" +
           attr(u.bookLabel) + L"\" SortBy=\"" + attr(b.sortKey) + L"\" SearchBy=\"" + kind + L"\" >" +
           section + L"</addresbook>";
}

// The highest slot index of a list.
int AddressBookRenderer::GetHighestIndex(const std::wstring& viewType) const
{
    const std::wstring v = plat::toLowerAscii(viewType);
    const AddressBookTransfer& b = book_;
    if (b.bookKind == 0) {
        if (v == L"faxgroups")
            return b.faxBook.groupCount - 1;
        if (v == L"faxspeeds")
            return b.faxBook.groupStartEntry - 1;
        if (v == L"emaillocals")
            return b.emailBook.groupStartEntry - 1;
        if (v == L"emailgroups")
            return b.emailBook.groupCount - 1;
    } else if (b.bookKind == 1) {
        const UserBookLayout& u = b.userBook;
        if (v == L"useremailgroups")
            return u.emailGroupCount - 1;
        if (v == L"userfaxgroups")
            return u.faxGroupCount - 1;
        if (v == L"usergroups")
            return u.singleGroupCount - 1;
        if (v == L"userindividual")
            return u.individualCount - 1;
    }
    return 0;
}

// The add-individual popup: the free slots and the fields to fill.
std::wstring AddressBookRenderer::BuildAddIndividualXml(const std::wstring& viewType) const
{
    const AddressBookTransfer& b = book_;
    const std::wstring v = plat::toLowerAscii(viewType);
    if (b.bookKind != 0 && b.bookKind != 1)
        return {};
    std::wstring out =
        std::wstring(kProlog) +
        (b.bookKind == 0 ? L"<?xml-stylesheet href=\"AddressBook_add_ind.xslt\" type=\"text/xsl\"?>"
                         : L"<?xml-stylesheet href=\"UserAddressBook_add_ind.xslt\" type=\"text/xsl\"?>") +
        L"<addind type=\"" + attr(viewType) + L"\"><indexes>";
    const int highest = GetHighestIndex(viewType);
    for (int i = 0; i <= highest; ++i) {
        bool free = true;
        if (b.bookKind == 0) {
            if (v == L"faxspeeds")
                free = i >= static_cast<int>(b.faxRecords.size()) || b.faxRecords[i].name[0] == 0;
            else if (v == L"emaillocals")
                free = i >= static_cast<int>(b.emailRecords.size()) || b.emailRecords[i].name[0] == 0;
        } else if (v == L"userindividual") {
            free = i >= static_cast<int>(b.userRecords.size()) ||
                   (b.userRecords[i].number[0] == 0 && b.userRecords[i].email[0] == 0);
        }
        if (free)
            out += L"<index>" + std::to_wstring(b.bookKind == 0 ? i : i + 1) + L"</index>";
    }
    out += L"</indexes>";
    // Each field says how much the device holds.
    auto field = [](const wchar_t* name, int size) {
        return L"<" + std::wstring(name) + L" size=\"" + std::to_wstring(std::max(0, size)) + L"\"/>";
    };
    if (b.bookKind == 0) {
        const BookLayout& l = v == L"emaillocals" ? b.emailBook : b.faxBook;
        out += field(L"name", l.nameSize) + (v == L"faxspeeds"     ? field(L"number", l.numberSize)
                                             : v == L"emaillocals" ? field(L"email", l.numberSize)
                                                                   : L"");
    } else {
        const UserBookLayout& l = b.userBook;
        out += field(L"name", l.nameSize) + field(L"number", l.numberSize) +
               (l.emailSupported == 1 ? field(L"email", l.emailSize) : L"");
    }
    return out + L"</addind>";
}

// The group popup: the free group slots or the edited group, and its member candidates.
std::wstring AddressBookRenderer::BuildGroupPopupXml(const std::wstring& viewType, int group) const
{
    const AddressBookTransfer& b = book_;
    const std::wstring v = plat::toLowerAscii(viewType);
    if (b.bookKind != 0 && b.bookKind != 1)
        return {};
    std::wstring out =
        std::wstring(kProlog) +
        (b.bookKind == 0
             ? L"<?xml-stylesheet href=\"AddressBook_add_edit_grp.xslt\" type=\"text/xsl\"?>"
             : L"<?xml-stylesheet href=\"UserAddressBook_add_edit_grp.xslt\" type=\"text/xsl\"?>") +
        L"<group type=\"" + attr(viewType) + L"\">";
    if (group >= 0) {
        out += L"<indexes current=\"" + std::to_wstring(group) + L"\" >";
    } else {
        out += L"<indexes>";
        const UserBookLayout& u = b.userBook;
        for (int i = 0; i <= GetHighestIndex(viewType); ++i) {
            const char* name = nullptr;
            auto at = [](const auto& table, int r) -> const char* {
                return r >= 0 && r < static_cast<int>(table.size()) ? table[r].name : nullptr;
            };
            if (v == L"faxgroups")
                name = at(b.faxRecords, b.faxBook.groupStartEntry + i);
            else if (v == L"emailgroups")
                name = at(b.emailRecords, b.emailBook.groupStartEntry + i);
            else if (v == L"userfaxgroups" || v == L"usergroups")
                name = at(b.userRecords, u.individualCount + i);
            else if (v == L"useremailgroups")
                name = at(b.userRecords, u.individualCount + u.faxGroupCount + i);
            if (name == nullptr || name[0] == 0)
                out += L"<index>" + std::to_wstring(b.bookKind == 0 ? i : i + 1) + L"</index>";
        }
    }
    out += L"</indexes>";
    if (v == L"faxgroups" || v == L"userfaxgroups")
        out += BuildFaxGroupMembersXml(group);
    else if (v == L"emailgroups" || v == L"useremailgroups")
        out += BuildEmailGroupMembersXml(group);
    else if (v == L"usergroups")
        out += BuildSingleGroupMembersXml(group);
    return out + L"</group>";
}

std::wstring AddressBookRenderer::BuildFaxGroupMembersXml(int group) const
{
    return MembersXml(0, group);
}

std::wstring AddressBookRenderer::BuildEmailGroupMembersXml(int group) const
{
    return MembersXml(1, group);
}

std::wstring AddressBookRenderer::BuildSingleGroupMembersXml(int group) const
{
    return book_.bookKind == 1 ? MembersXml(2, group) : std::wstring();
}

// The individuals that may join the group, marked when they are members, and the group's name.
std::wstring AddressBookRenderer::MembersXml(int kind, int group) const
{
    const AddressBookTransfer& b = book_;
    const bool editing = group >= 0;
    std::wstring entries, groupName;
    if (b.bookKind == 0) {
        const std::vector<BookRecord>& table = kind == 0 ? b.faxRecords : b.emailRecords;
        const BookLayout& l = kind == 0 ? b.faxBook : b.emailBook;
        const char* bits = nullptr;
        if (editing) {
            int r = l.groupStartEntry + group;
            if (r >= l.totalEntries || r >= static_cast<int>(table.size()))
                return {};
            bits = table[r].number;
            groupName = abook::fieldText(table[r].name, l.nameSize, kRecordNameWidth);
        }
        for (int r = 0; r < l.groupStartEntry && r < static_cast<int>(table.size()); ++r) {
            std::wstring v = abook::fieldText(table[r].number, l.numberSize, kRecordFieldWidth);
            if (v.empty())
                continue;
            bool member =
                bits && r < std::clamp(l.numberSize, 0, kRecordFieldWidth) * 8 && abook::testBit(bits, r);
            entries +=
                entry(L"ind", {{L"Index", std::to_wstring(r)},
                               {L"Name", abook::fieldText(table[r].name, l.nameSize, kRecordNameWidth)},
                               {kind == 0 ? L"Number" : L"Email", cut(v)},
                               {L"selected", member ? L"1" : L"0"}});
        }
    } else if (b.bookKind == 1) {
        const UserBookLayout& u = b.userBook;
        int first = kind == 1 ? u.individualCount + u.faxGroupCount : u.individualCount;
        int end = kind == 0   ? u.individualCount + u.faxGroupCount
                  : kind == 2 ? u.individualCount + u.singleGroupCount
                              : u.totalEntries;
        const char* bits = nullptr;
        if (editing) {
            int r = first + group - 1;
            if (r < first || r >= end || r >= static_cast<int>(b.userRecords.size()))
                return {};
            bits = b.userRecords[r].email;
            groupName = abook::fieldText(b.userRecords[r].name, u.nameSize, kRecordNameWidth);
        }
        for (int r = 0; r < u.individualCount && r < static_cast<int>(b.userRecords.size()); ++r) {
            const UserBookRecord& rec = b.userRecords[r];
            std::wstring n = abook::fieldText(rec.name, u.nameSize, kRecordNameWidth);
            std::wstring num = abook::fieldText(rec.number, u.numberSize, kRecordFieldWidth);
            std::wstring mail = abook::fieldText(rec.email, u.emailSize, kRecordFieldWidth);
            bool listed = kind == 0   ? !num.empty()
                          : kind == 1 ? !mail.empty()
                                      : !(n.empty() && num.empty() && mail.empty());
            if (!listed)
                continue;
            bool member =
                bits && r < std::clamp(u.emailSize, 0, kRecordFieldWidth) * 8 && abook::testBit(bits, r);
            const wchar_t* selected = member ? L"1" : L"0";
            if (kind == 0)
                entries += entry(L"ind", {{L"Index", std::to_wstring(r + 1)},
                                          {L"Name", n},
                                          {L"Number", cut(num)},
                                          {L"selected", selected}});
            else if (kind == 1)
                entries += entry(L"ind", {{L"Index", std::to_wstring(r + 1)},
                                          {L"Name", n},
                                          {L"Email", cut(mail)},
                                          {L"selected", selected}});
            else
                entries += entry(L"ind", {{L"Index", std::to_wstring(r + 1)},
                                          {L"Name", n},
                                          {L"Number", cut(num)},
                                          {L"email", mail},
                                          {L"selected", selected}});
        }
    } else {
        return {};
    }
    std::wstring out = wrap(L"individual", entries);
    // The name says how much the device holds.
    const int size = std::max(0, b.bookKind == 0 ? (kind == 0 ? b.faxBook : b.emailBook).nameSize : b.userBook.nameSize);
    out += L"<name size=\"" + std::to_wstring(size) + L"\"" +
           (editing ? L" current=\"" + attr(groupName) + L"\"" : std::wstring()) + L"/>";
    return out;
}
