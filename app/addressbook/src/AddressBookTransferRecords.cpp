// Edits of the in-memory book: entries, groups with their member bitmaps, the input checks and the
// free-slot counts.
#include "addressbook/AddressBookTransfer.h"

#include "RecordText.h"
#include "common/StringUtil.h"
#include "plat/text.h"

#include <cstdlib>
#include <cwctype>

namespace {

using abook::clearField;
using abook::replaceText;
using abook::storeText;

// The fields of one group record, wherever it lives.
struct GroupSlot {
    std::uint8_t* kind = nullptr;
    std::int32_t* memberCount = nullptr;
    char* name = nullptr;
    char* number = nullptr; // user-based only
    char* bitmap = nullptr;
    int nameSize = 0, numberSize = 0, bitmapSize = 0;
    int individuals = 0; // member numbers below this designate individuals
    bool legacy = false;
};

// Builds a bitmap from a bracketed member list; false when it names nobody at all.
void buildBitmap(const std::list<int>& members, bool legacy, int individuals,
                 char (&bitmap)[kRecordFieldWidth])
{
    std::memset(bitmap, 0, sizeof bitmap);
    for (int m : members) {
        int k = legacy ? m : m - 1;
        if (k >= 0 && k < individuals && k < kRecordFieldWidth * 8)
            abook::setBit(bitmap, k);
    }
}

} // namespace

// Reads bracketed decimal numbers; the count of tokens appended.
int AddressBookTransfer::ParseIndexList(const std::wstring& text, std::list<int>& out)
{
    int count = 0;
    std::size_t open = text.find(L'[');
    while (open != std::wstring::npos) {
        std::size_t close = text.find(L']', open + 1);
        if (close == std::wstring::npos)
            break;
        std::string token = plat::toUtf8(text.substr(open + 1, close - open - 1));
        char* end = nullptr;
        long v = std::strtol(token.c_str(), &end, 10);
        if (end != token.c_str() && v >= INT32_MIN && v <= INT32_MAX) {
            out.push_back(static_cast<int>(v));
            ++count;
        }
        open = text.find(L'[', close + 1);
    }
    return count;
}

// Recounts every group's members from its bitmap.
void AddressBookTransfer::CountMemberships()
{
    if (bookKind == 1) {
        const UserBookLayout& l = userBook;
        for (int g = std::max(0, l.individualCount); g < static_cast<int>(userRecords.size()); ++g)
            userRecords[g].memberCount =
                abook::countBits(userRecords[g].email, l.emailSize, l.individualCount);
        return;
    }
    if (bookKind != 0)
        return;
    auto legacy = [](std::vector<BookRecord>& table, const BookLayout& l) {
        for (int g = std::max(0, l.groupStartEntry); g < static_cast<int>(table.size()); ++g)
            table[g].memberCount = abook::countBits(table[g].number, l.numberSize, l.groupStartEntry);
    };
    legacy(faxRecords, faxBook);
    legacy(emailRecords, emailBook);
}

// Whether no group of the records first .. first + count - 1 other than `except` bears the name.
bool AddressBookTransfer::IsGroupNameUnique(int first, int count, const std::wstring& name, int except) const
{
    if (bookKind != 1)
        return true;
    for (int r = std::max(0, first); r < first + count && r < static_cast<int>(userRecords.size()); ++r) {
        if (except > 0 && r == first + except - 1)
            continue;
        if (StringUtil::CompareNoCase(
                abook::fieldText(userRecords[r].name, kRecordNameWidth, kRecordNameWidth), name) == 0)
            return false;
    }
    return true;
}

bool AddressBookTransfer::IsFaxGroupNameUnique(const std::wstring& name, int exceptGroup) const
{
    return IsGroupNameUnique(userBook.individualCount, userBook.faxGroupCount, name, exceptGroup);
}

bool AddressBookTransfer::IsSingleGroupNameUnique(const std::wstring& name, int exceptGroup) const
{
    return IsGroupNameUnique(userBook.individualCount, userBook.singleGroupCount, name, exceptGroup);
}

bool AddressBookTransfer::IsEmailGroupNameUnique(const std::wstring& name, int exceptGroup) const
{
    int first = userBook.individualCount + userBook.faxGroupCount;
    return IsGroupNameUnique(first, userBook.totalEntries - first, name, exceptGroup);
}

// Whether the member list stays within a limit (-1: none); the limit is reported.
static bool withinLimit(const std::wstring& members, int bookLimit, int& limit)
{
    if (bookLimit == -1)
        return true;
    limit = bookLimit;
    std::list<int> list;
    AddressBookTransfer::ParseIndexList(members, list);
    return static_cast<int>(list.size()) <= bookLimit;
}

bool AddressBookTransfer::CheckEmailGroupMemberLimit(const std::wstring& members, int& limit) const
{
    return withinLimit(members, userBook.emailGroupMembers, limit);
}

bool AddressBookTransfer::CheckSingleGroupMemberLimit(const std::wstring& members, int& limit) const
{
    return withinLimit(members, userBook.singleGroupMembers, limit);
}

namespace {

// The group record of a kind and number, with the mask flag set; false when there is none.
bool findGroup(AddressBookTransfer& b, int kind, int group, GroupSlot& s)
{
    using K = AddressBookTransfer::GroupKind;
    if (b.bookKind == 0) {
        if (kind == K::kSingleGroup)
            return false;
        std::vector<BookRecord>& table = kind == K::kFaxGroup ? b.faxRecords : b.emailRecords;
        const BookLayout& l = kind == K::kFaxGroup ? b.faxBook : b.emailBook;
        b.modifiedMask |= kind == K::kFaxGroup ? 1 : 2;
        int r = l.groupStartEntry + group;
        if (group < 0 || r < l.groupStartEntry || r >= l.totalEntries || r >= static_cast<int>(table.size()))
            return false;
        BookRecord& rec = table[r];
        s = {&rec.kind, &rec.memberCount, rec.name,          nullptr, rec.number, l.nameSize,
             0,         l.numberSize,     l.groupStartEntry, true};
        return true;
    }
    if (b.bookKind != 1)
        return false;
    const UserBookLayout& l = b.userBook;
    b.modifiedMask |= 1;
    int first = kind == K::kEmailGroup ? l.individualCount + l.faxGroupCount : l.individualCount;
    int count = kind == K::kFaxGroup      ? l.faxGroupCount
                : kind == K::kSingleGroup ? l.singleGroupCount
                                          : l.totalEntries - first;
    if (group < 1 || group > count)
        return false;
    int r = first + group - 1;
    if (r < 0 || r >= static_cast<int>(b.userRecords.size()))
        return false;
    UserBookRecord& rec = b.userRecords[r];
    s = {&rec.kind,  &rec.memberCount, rec.name,    rec.number,        rec.email,
         l.nameSize, l.numberSize,     l.emailSize, l.individualCount, false};
    return true;
}

} // namespace

// The legacy book's group names are its entries' names; the user-based book's share its name field.
bool AddressBookTransfer::FitsGroupName(int kind, const std::wstring& name) const
{
    const int size = bookKind == 0 ? (kind == kFaxGroup ? faxBook : emailBook).nameSize : userBook.nameSize;
    return abook::fits(name, size, kRecordNameWidth);
}

// Stores a new group or replaces an existing one; a name the device cannot hold whole is refused.
bool AddressBookTransfer::StoreGroup(int kind, int group, const std::wstring& name,
                                     const std::wstring& members, bool add)
{
    if (!FitsGroupName(kind, name))
        return false;
    GroupSlot s;
    if (!findGroup(*this, kind, group, s))
        return false;
    std::list<int> list;
    ParseIndexList(members, list);
    if (add && s.legacy && list.empty())
        return false;
    clearField(s.name, s.nameSize, kRecordNameWidth);
    storeText(s.name, name, s.nameSize, kRecordNameWidth);
    if (!add && s.legacy && list.empty())
        return true; // only the name changed
    char bitmap[kRecordFieldWidth];
    buildBitmap(list, s.legacy, s.individuals, bitmap);
    clearField(s.bitmap, s.bitmapSize, kRecordFieldWidth);
    std::memcpy(s.bitmap, bitmap, static_cast<std::size_t>(std::clamp(s.bitmapSize, 0, kRecordFieldWidth)));
    *s.kind = 1;
    *s.memberCount = abook::countBits(s.bitmap, s.bitmapSize, s.individuals);
    return true;
}

bool AddressBookTransfer::AddFaxGroup(int group, const std::wstring& name, const std::wstring& members)
{
    return StoreGroup(kFaxGroup, group, name, members, true);
}

bool AddressBookTransfer::AddEmailGroup(int group, const std::wstring& name, const std::wstring& members)
{
    return StoreGroup(kEmailGroup, group, name, members, true);
}

bool AddressBookTransfer::AddSingleGroup(int group, const std::wstring& name, const std::wstring& members)
{
    return StoreGroup(kSingleGroup, group, name, members, true);
}

bool AddressBookTransfer::UpdateFaxGroup(int group, const std::wstring& name, const std::wstring& members)
{
    return StoreGroup(kFaxGroup, group, name, members, false);
}

bool AddressBookTransfer::UpdateEmailGroup(int group, const std::wstring& name, const std::wstring& members)
{
    return StoreGroup(kEmailGroup, group, name, members, false);
}

bool AddressBookTransfer::UpdateSingleGroup(int group, const std::wstring& name, const std::wstring& members)
{
    return StoreGroup(kSingleGroup, group, name, members, false);
}

// Frees a group slot: no name, no members.
bool AddressBookTransfer::EmptyGroup(int kind, int group)
{
    GroupSlot s;
    if (!findGroup(*this, kind, group, s))
        return false;
    clearField(s.name, s.nameSize, kRecordNameWidth);
    if (s.number)
        clearField(s.number, s.numberSize, kRecordFieldWidth);
    clearField(s.bitmap, s.bitmapSize, kRecordFieldWidth);
    *s.memberCount = 0;
    return true;
}

bool AddressBookTransfer::DeleteFaxGroup(int group)
{
    return EmptyGroup(kFaxGroup, group);
}

bool AddressBookTransfer::DeleteEmailGroup(int group)
{
    return EmptyGroup(kEmailGroup, group);
}

bool AddressBookTransfer::DeleteSingleGroup(int group)
{
    return EmptyGroup(kSingleGroup, group);
}

// Stores an individual entry in the slot of its number (mode 0 user-based, 1 speed dial, 2 local address).
// Whether the device's fields hold the entry's texts whole (mode 0 the user-based book, 1 the fax
// book, 2 the e-mail book).
bool AddressBookTransfer::FitsIndividual(const std::wstring& name, const std::wstring& email,
                                         const std::wstring& number, int mode) const
{
    if (mode == 1 || mode == 2) {
        const BookLayout& l = mode == 1 ? faxBook : emailBook;
        return abook::fits(name, l.nameSize, kRecordNameWidth) &&
               abook::fits(mode == 1 ? number : email, l.numberSize, kRecordFieldWidth);
    }
    const UserBookLayout& l = userBook;
    return abook::fits(name, l.nameSize, kRecordNameWidth) && abook::fits(number, l.numberSize, kRecordFieldWidth) &&
           abook::fits(email, l.emailSize, kRecordFieldWidth);
}

bool AddressBookTransfer::AddIndividual(int index, const std::wstring& name, const std::wstring& email,
                                        const std::wstring& number, int mode)
{
    if (mode == 1 || mode == 2) {
        std::vector<BookRecord>& table = mode == 1 ? faxRecords : emailRecords;
        const BookLayout& l = mode == 1 ? faxBook : emailBook;
        if (index < 0 || index >= static_cast<int>(table.size()) || index >= l.groupStartEntry)
            return false;
        // What the device cannot hold whole is refused, never cut.
        if (!FitsIndividual(name, email, number, mode))
            return false;
        modifiedMask |= mode == 1 ? 1 : 2;
        BookRecord& r = table[index];
        clearField(r.name, l.nameSize, kRecordNameWidth);
        clearField(r.number, l.numberSize, kRecordFieldWidth);
        r.kind = 0;
        storeText(r.name, name, l.nameSize, kRecordNameWidth);
        storeText(r.number, mode == 1 ? number : email, l.numberSize, kRecordFieldWidth);
        return true;
    }
    if (mode != 0)
        return false;
    const UserBookLayout& l = userBook;
    if (index < 1 || index > l.individualCount || index > static_cast<int>(userRecords.size()))
        return false;
    if (!FitsIndividual(name, email, number, mode))
        return false;
    UserBookRecord& r = userRecords[index - 1];
    modifiedMask |= 1;
    r.kind = 0;
    replaceText(r.name, name, l.nameSize, kRecordNameWidth);
    replaceText(r.number, number, l.numberSize, kRecordFieldWidth);
    replaceText(r.email, email, l.emailSize, kRecordFieldWidth);
    return true;
}

// Replaces an individual entry; a user-based entry a fax job uses is refused.
bool AddressBookTransfer::UpdateIndividual(int index, const std::wstring& name, const std::wstring& email,
                                           const std::wstring& number, int mode)
{
    if (mode == 0 && index >= 1 && index <= static_cast<int>(userRecords.size()) &&
        userRecords[index - 1].faxJobLock == 1)
        return false;
    return AddIndividual(index, name, email, number, mode);
}

namespace {

// Takes individual k out of the groups of records first .. end - 1.
template <class Record, class Bitmap>
void leaveGroups(std::vector<Record>& table, int first, int end, int k, Bitmap bitmapOf, bool freeEmpty,
                 int nameSize)
{
    for (int g = std::max(0, first); g < end && g < static_cast<int>(table.size()); ++g) {
        char* bits = bitmapOf(table[g]);
        if (k >= kRecordFieldWidth * 8 || !abook::testBit(bits, k))
            continue;
        abook::clearBit(bits, k);
        if (table[g].memberCount > 0 && --table[g].memberCount == 0) {
            table[g].kind = 0;
            if (freeEmpty)
                clearField(table[g].name, nameSize, kRecordNameWidth);
        }
    }
}

} // namespace

// Clears an individual entry and takes it out of every group of its book.
bool AddressBookTransfer::DeleteIndividual(int index, int mode)
{
    if (mode == 1 || mode == 2) {
        std::vector<BookRecord>& table = mode == 1 ? faxRecords : emailRecords;
        const BookLayout& l = mode == 1 ? faxBook : emailBook;
        if (index < 0 || index >= static_cast<int>(table.size()) || index >= l.groupStartEntry)
            return true;
        modifiedMask |= mode == 1 ? 1 : 2;
        BookRecord& r = table[index];
        clearField(r.name, l.nameSize, kRecordNameWidth);
        clearField(r.number, l.numberSize, kRecordFieldWidth);
        r.kind = 0;
        leaveGroups(
            table, l.groupStartEntry, l.totalEntries, index, [](BookRecord& g) { return g.number; }, true,
            l.nameSize);
        return true;
    }
    if (mode != 0)
        return true;
    const UserBookLayout& l = userBook;
    if (index < 1 || index > l.individualCount || index > static_cast<int>(userRecords.size()))
        return true;
    UserBookRecord& r = userRecords[index - 1];
    if (r.faxJobLock == 1)
        return false;
    modifiedMask |= 1;
    clearField(r.name, l.nameSize, kRecordNameWidth);
    clearField(r.number, l.numberSize, kRecordFieldWidth);
    clearField(r.email, l.emailSize, kRecordFieldWidth);
    r.kind = 0;
    leaveGroups(
        userRecords, l.individualCount, l.totalEntries, index - 1, [](UserBookRecord& g) { return g.email; },
        false, l.nameSize);
    return true;
}

// Names hold ASCII letters, digits, blanks and the signs + - . , ' * # & @ only.
bool AddressBookTransfer::IsValidName(const std::wstring& name)
{
    static const std::wstring signs = L"+-.,'*#&@ ";
    if (StringUtil::HasInvalidChar(name))
        return false;
    for (wchar_t c : name) {
        bool ok = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
                  signs.find(c) != std::wstring::npos;
        if (!ok)
            return false;
    }
    return true;
}

// Fax numbers hold digits, "#", "*" and "-" only.
bool AddressBookTransfer::IsValidFaxNumber(const std::wstring& number)
{
    return number.find_first_not_of(L"0123456789#*-") == std::wstring::npos;
}

// No blank or control character, one "@", a dot behind it, and from that dot on only
// letters and single dots, not ending in a dot.
bool AddressBookTransfer::IsValidEmail(const std::wstring& email)
{
    for (wchar_t c : email)
        if (c <= L' ' || (c >= 0x7F && c < 0xA0) || std::iswspace(static_cast<wint_t>(c)))
            return false;
    std::size_t at = email.find(L'@');
    if (at == std::wstring::npos || email.find(L'@', at + 1) != std::wstring::npos)
        return false;
    std::size_t dot = email.find(L'.', at + 1);
    if (dot == std::wstring::npos || dot + 1 == email.size())
        return false;
    // Behind the first dot: labels of letters, digits and hyphens, the last of letters only.
    const std::size_t last = email.rfind(L'.') + 1;
    for (std::size_t i = dot; i < email.size(); ++i) {
        wchar_t c = email[i];
        bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
        bool inLabel = (c >= L'0' && c <= L'9') || c == L'-';
        if (!letter && c != L'.' && (!inLabel || i >= last))
            return false;
        if (c == L'.' && i > dot && (email[i - 1] == L'.' || i + 1 == email.size()))
            return false;
    }
    return true;
}

// The free slots of a list; -1 for a view type of neither this book kind nor the eight.
int AddressBookTransfer::CountFreeSlots(const std::wstring& viewType) const
{
    std::wstring v = plat::toLowerAscii(viewType);
    auto legacy = [](const std::vector<BookRecord>& t, int first, int end, bool byName, const BookLayout& l) {
        int places = 0, used = 0;
        for (int r = std::max(0, first); r < end; ++r) {
            ++places;
            if (r < static_cast<int>(t.size()) && (byName ? t[r].name[0] : t[r].number[0]) != 0)
                ++used;
        }
        (void)l;
        return places - used;
    };
    if (bookKind == 0) {
        if (v == L"faxgroups")
            return legacy(faxRecords, faxBook.groupStartEntry, faxBook.totalEntries, true, faxBook);
        if (v == L"emailgroups")
            return legacy(emailRecords, emailBook.groupStartEntry, emailBook.totalEntries, true, emailBook);
        if (v == L"faxspeeds")
            return legacy(faxRecords, 0, faxBook.groupStartEntry, false, faxBook);
        if (v == L"emaillocals")
            return legacy(emailRecords, 0, emailBook.groupStartEntry, false, emailBook);
        return -1;
    }
    if (bookKind != 1)
        return -1;
    const UserBookLayout& l = userBook;
    auto scan = [&](int first, int count, bool individual) {
        int used = 0;
        for (int r = std::max(0, first); r < first + count; ++r) {
            if (r >= static_cast<int>(userRecords.size()))
                continue;
            const UserBookRecord& u = userRecords[r];
            if (u.name[0] || (individual && (u.number[0] || u.email[0])))
                ++used;
        }
        return used;
    };
    if (v == L"userindividual")
        return l.individualCount - scan(0, l.individualCount, true);
    if (v == L"userfaxgroups")
        return l.faxGroupCount - scan(l.individualCount, l.faxGroupCount, false);
    if (v == L"usergroups")
        return l.singleGroupCount - scan(l.individualCount, l.singleGroupCount, false);
    if (v == L"useremailgroups") {
        int first = l.individualCount + l.faxGroupCount;
        return l.emailGroupCount - scan(first, l.totalEntries - first, false);
    }
    return -1;
}

// A user-based group's members as 1-based entry numbers joined by ";".
std::string AddressBookTransfer::GetGroupMemberList(int kind, int group) const
{
    const UserBookLayout& l = userBook;
    int first = kind == kEmailGroup ? l.individualCount + l.faxGroupCount : l.individualCount;
    int count = kind == kFaxGroup      ? l.faxGroupCount
                : kind == kSingleGroup ? l.singleGroupCount
                                       : l.totalEntries - first;
    if (group < 1 || group > count)
        return {};
    int r = first + group - 1;
    if (r < 0 || r >= static_cast<int>(userRecords.size()))
        return {};
    const char* bits = userRecords[r].email;
    int limit = std::min(l.individualCount, std::clamp(l.emailSize, 0, kRecordFieldWidth) * 8);
    std::string out;
    for (int k = 0; k < limit; ++k) {
        if (!abook::testBit(bits, k))
            continue;
        if (!out.empty())
            out += ';';
        out += std::to_string(k + 1);
    }
    return out;
}
