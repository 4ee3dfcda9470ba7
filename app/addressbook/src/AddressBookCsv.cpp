// The two CSV forms of the address book: writers, readers and the import and export dispatch.
#include "addressbook/AddressBookCsv.h"

#include "RecordText.h"
#include "addressbook/AddressBookTransfer.h"
#include "common/DeviceData.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "plat/text.h"
#include "uimanager/IUIManager.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

const char* const kCrLf = "\r\n";
const std::string kEmptyRow = std::string(24, ',') + "\r\n";
const char* const kIndividualHeader =
    "Speed No,User Name,Fax,Email,SMB Address,SMB Port,SMB Anonymous,SMB ID,SMB Password,SMB Domain,"
    "SMB Shared Folder,SMB File Prefix,SMB Filing Policy,SMB Folder Policy,SMB Folder Date,FTP Address,"
    "FTP Port,FTP Anonymous,FTP ID,FTP Password,FTP Shared Folder,FTP File Prefix,FTP Filing Policy,"
    "FTP Folder Policy,FTP Folder Date";
const char* const kIndividualTail = ",,0,0,,,,,,0,0,0,,0,0,,,,,0,0,0";

// A field in double quotes when it holds a comma.
std::string csvField(const std::string& field)
{
    return field.find(',') == std::string::npos ? field : "\"" + field + "\"";
}

// The selected device's model name; empty without one.
std::wstring modelName(AddressBookTransfer& book)
{
    DeviceData d;
    if (!book.uiManager)
        return {};
    book.uiManager->GetSelectedDevice(&d);
    return d.modelname;
}

// The model postfix configured for the brand; empty when none.
std::wstring modelPostfix(AddressBookTransfer& book)
{
    std::wstring brand, postfix;
    if (!book.uiManager)
        return {};
    book.uiManager->GetOemProperty(L"oem.properties.name", brand);
    book.uiManager->GetManufacturerProperty(brand + L".properties.model_postfix", postfix, true);
    return postfix;
}

// The model as the user-based file names it: with the postfix when the name lacks it.
std::wstring modelWithPostfix(const std::wstring& model, const std::wstring& postfix)
{
    if (!postfix.empty() && model.find(postfix) == std::wstring::npos)
        return model + L" " + postfix;
    return model;
}

// A group section of the user-based form: `count` records from `first`.
void writeGroupSection(const AddressBookTransfer& book, const char* title, int first, int count,
                       std::string& out)
{
    const UserBookLayout& l = book.userBook;
    out += std::string(title) + ",Group Name,Individual Speed No" + std::string(22, ',') + kCrLf;
    for (int r = std::max(0, first); r < first + count && r < static_cast<int>(book.userRecords.size());
         ++r) {
        const UserBookRecord& g = book.userRecords[r];
        std::string name = abook::fieldBytes(g.name, l.nameSize, kRecordNameWidth);
        if (name.empty())
            continue;
        std::string members;
        int limit = std::min(l.individualCount, std::clamp(l.emailSize, 0, kRecordFieldWidth) * 8);
        for (int k = 0; k < limit; ++k)
            if (abook::testBit(g.email, k))
                members += (members.empty() ? "" : ";") + std::to_string(k + 1);
        out += std::to_string(r - first + 1) + "," + csvField(name) + "," + members + std::string(22, ',') +
               kCrLf;
    }
}

// Splits a line at every comma into `out`; with `rejoin` a field opened by a double quote runs on
// to the field that closes it, without its quotes. After `most` fields the rest stays one field.
void splitFields(std::string_view line, bool rejoin, std::vector<std::string>& out,
                 std::size_t most = SIZE_MAX)
{
    std::vector<std::string_view> raw;
    std::size_t start = 0;
    for (;;) {
        if (raw.size() >= most) {
            raw.push_back(line.substr(start)); // the rest, not looked at
            break;
        }
        std::size_t comma = line.find(',', start);
        raw.push_back(
            line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    out.clear();
    auto closes = [](std::string_view f) { return !f.empty() && f.back() == '"'; };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string_view f = raw[i];
        if (!rejoin || f.empty() || f[0] != '"') {
            out.emplace_back(f);
            continue;
        }
        if (f.size() >= 2 && closes(f)) {
            out.emplace_back(f.substr(1, f.size() - 2));
            continue;
        }
        std::size_t j = i + 1;
        while (j < raw.size() && !closes(raw[j]))
            ++j;
        if (j >= raw.size()) {
            out.emplace_back(f); // never closed: kept as it stands
            continue;
        }
        std::string joined(f);
        for (std::size_t k = i + 1; k <= j; ++k)
            joined.append(",").append(raw[k]);
        out.push_back(joined.substr(1, joined.size() - 2));
        i = j;
    }
}

// The lines of a text, each cut at `max` bytes, at a zero byte and before its line end.
std::vector<std::string_view> splitLines(std::string_view text, std::size_t max)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string_view line =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? text.size() : nl + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::size_t zero = line.find('\0');
        if (zero != std::string_view::npos)
            line = line.substr(0, zero);
        if (line.size() > max)
            line = line.substr(0, max);
        lines.push_back(line);
    }
    return lines;
}

// The file's bytes; false when it cannot be read.
bool readFile(const std::wstring& path, std::string& text)
{
    std::ifstream in(StringUtil::ToNarrow(path), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

enum class Section { None, Individual, FaxGroup, EmailGroup, SingleGroup };

} // namespace

// Appends the file form of the book for the view type.
bool AddressBookCsv::Export(AddressBookTransfer& book, const std::wstring& viewType, std::string& out)
{
    if (book.bookKind == 0) {
        if (viewType.find(L"fax") == std::wstring::npos)
            return false;
        return WriteLegacy(book, out);
    }
    if (book.bookKind == 1)
        return WriteUserBased(book, out);
    return false;
}

// Appends the legacy phone-book form.
bool AddressBookCsv::WriteLegacy(AddressBookTransfer& book, std::string& out)
{
    std::string model = StringUtil::ToNarrow(modelName(book));
    if (model.find("Series") == std::string::npos)
        model += " Series";
    out += model + ",," + kCrLf + kCrLf + "Index,Name,Tel Number/Group Number" + kCrLf;
    const BookLayout& l = book.faxBook;
    for (int r = 0; r < l.totalEntries && r < static_cast<int>(book.faxRecords.size()); ++r) {
        const BookRecord& rec = book.faxRecords[r];
        char index[16];
        if (rec.kind != 1 && r < l.groupStartEntry)
            std::snprintf(index, sizeof index, "%s%03d", "S", r);
        else
            std::snprintf(index, sizeof index, "%s%03d", "G", r - l.groupStartEntry + 1);
        out += std::string(index) + "," +
               csvField(abook::fieldBytes(rec.name, l.nameSize, kRecordNameWidth)) + ",";
        if (rec.kind != 1) {
            out += "T" + abook::fieldBytes(rec.number, l.numberSize, kRecordFieldWidth);
        } else {
            out += "Loc. No.";
            int limit = std::min(l.groupStartEntry, std::clamp(l.numberSize, 0, kRecordFieldWidth) * 8);
            for (int m = 0; m < limit; ++m)
                if (abook::testBit(rec.number, m))
                    out += "<" + std::to_string(m) + ">";
        }
        out += kCrLf;
    }
    return true;
}

// Appends the user-based form.
bool AddressBookCsv::WriteUserBased(AddressBookTransfer& book, std::string& out)
{
    const UserBookLayout& l = book.userBook;
    out +=
        StringUtil::ToNarrow(modelWithPostfix(modelName(book), modelPostfix(book))) + kEmptyRow + kEmptyRow;
    out += std::string(kIndividualHeader) + kCrLf;
    for (int r = 0; r < l.individualCount && r < static_cast<int>(book.userRecords.size()); ++r) {
        const UserBookRecord& u = book.userRecords[r];
        std::string name = abook::fieldBytes(u.name, l.nameSize, kRecordNameWidth);
        std::string number = abook::fieldBytes(u.number, l.numberSize, kRecordFieldWidth);
        std::string email = abook::fieldBytes(u.email, l.emailSize, kRecordFieldWidth);
        if (name.empty() && number.empty() && email.empty())
            continue;
        out += std::to_string(r + 1) + "," + csvField(name) + "," + number + "," + csvField(email) +
               kIndividualTail + kCrLf;
    }
    out += kEmptyRow;
    if (l.singleGroup) {
        writeGroupSection(book, "Group Speed No", l.individualCount + l.singleGroupStartIndex - 1,
                          l.singleGroupCount, out);
        return true;
    }
    writeGroupSection(book, "Fax Group Speed No", l.faxGroupStartEntry, l.faxGroupCount, out);
    out += kEmptyRow;
    if (l.emailSupported == 1)
        writeGroupSection(book, "Email Group Speed No", l.emailGroupStartEntry, l.emailGroupCount, out);
    return true;
}

// Imports a file into the book by its kind; the book is left as it was when the import fails.
bool AddressBookCsv::ImportBook(AddressBookTransfer& book, const std::wstring& viewType,
                                const std::wstring& path, std::wstring& report)
{
    if (book.bookKind == 0) {
        if (viewType.find(L"fax") == std::wstring::npos)
            return false;
        if (!AddressBookTransfer::IsSoundLayout(book.faxBook))
            return false;
        std::vector<BookRecord> kept = book.faxRecords;
        book.faxRecords.assign(std::max(0, book.faxBook.totalEntries), {});
        if (!book.ReadLegacyCsv(path, &report)) {
            book.faxRecords = std::move(kept);
            return false;
        }
        book.modifiedMask |= 1;
        book.CountMemberships();
        return true;
    }
    if (book.bookKind != 1)
        return false;
    std::vector<UserBookRecord> kept = book.userRecords;
    std::uint8_t mask = book.modifiedMask;
    book.ResetUserRecords();
    if (Import(book, path, report))
        return true;
    book.userRecords = std::move(kept);
    book.modifiedMask = mask;
    return false;
}

// Reads a user-based file into the emptied book.
bool AddressBookCsv::Import(AddressBookTransfer& book, const std::wstring& path, std::wstring& report)
{
    std::string text;
    if (!readFile(path, text))
        return false;
    return ImportText(book, text, report);
}

// Reads user-based CSV text: the model line, then rows of the sections their header lines open.
bool AddressBookCsv::ImportText(AddressBookTransfer& book, const std::string& text, std::wstring& report)
{
    std::vector<std::string_view> lines = splitLines(text, kUserLineMax);
    std::string first = lines.empty() ? std::string() : std::string(lines.front());
    std::wstring model = StringUtil::ToWide(first);
    while (!model.empty() && model.back() == L',')
        model.pop_back();
    const std::wstring device = modelName(book);
    if (model.empty() || (model != device && model != modelWithPostfix(device, modelPostfix(book)))) {
        XmlText::SetTagValue(report, L"Model Incorrect", StringUtil::ToWide(first));
        return false;
    }
    const UserBookLayout& l = book.userBook;
    Section section = Section::None;
    bool result = true;
    int rejected = 0;
    std::vector<std::string> fields;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Five fields are looked at; a quoted field may take up later commas.
        splitFields(lines[i], true, fields, lines[i].find('"') == std::string_view::npos ? 5 : SIZE_MAX);
        int number = 0;
        std::wstring name, third, email;
        for (std::size_t f = 0; f < fields.size() && f < 5; ++f) {
            const std::string& v = fields[f];
            Section opened = v == "Speed No"               ? Section::Individual
                             : v == "Fax Group Speed No"   ? Section::FaxGroup
                             : v == "Email Group Speed No" ? Section::EmailGroup
                             : v == "Group Speed No"       ? Section::SingleGroup
                                                           : Section::None;
            if (opened != Section::None) {
                section = opened;
                break;
            }
            if (f == 0)
                number = static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
            else if (f == 1)
                name = abook::widen(v);
            else if (f == 2)
                third = abook::widen(v);
            else if (f == 3)
                email = abook::widen(v);
        }
        bool accepted = false, stored = false;
        if (section == Section::None)
            continue;
        if (section == Section::Individual) {
            if (third.empty() && email.empty())
                continue;
            accepted = number >= 1 && number <= l.individualCount &&
                       (name.empty() || AddressBookTransfer::IsValidName(name)) &&
                       (third.empty() || AddressBookTransfer::IsValidFaxNumber(third)) &&
                       (email.empty() || AddressBookTransfer::IsValidEmail(email));
            if (accepted)
                stored = book.AddIndividual(number, name, email, third, 0);
        } else {
            if (name.empty() && third.empty())
                continue;
            int count = section == Section::FaxGroup     ? l.faxGroupCount
                        : section == Section::EmailGroup ? l.emailGroupCount
                                                         : l.singleGroupCount;
            bool unique = section == Section::FaxGroup     ? book.IsFaxGroupNameUnique(name)
                          : section == Section::EmailGroup ? book.IsEmailGroupNameUnique(name)
                                                           : book.IsSingleGroupNameUnique(name);
            accepted = number >= 1 && number <= count && unique && AddressBookTransfer::IsValidName(name) &&
                       !name.empty();
            if (accepted) {
                std::wstring members = ToBracketList(third);
                stored = section == Section::FaxGroup     ? book.AddFaxGroup(number, name, members)
                         : section == Section::EmailGroup ? book.AddEmailGroup(number, name, members)
                                                          : book.AddSingleGroup(number, name, members);
            }
        }
        if (!accepted || !stored) {
            result = false;
            ++rejected;
        }
    }
    if (rejected > 0)
        XmlText::SetTagValue(report, L"Rejected Rows", std::to_wstring(rejected));
    return result;
}

// Splits a member list at ";" into the bracketed form.
std::wstring AddressBookCsv::ToBracketList(const std::wstring& text)
{
    std::wstring out;
    std::size_t start = 0;
    for (;;) {
        std::size_t semi = text.find(L';', start);
        out +=
            L"[" + text.substr(start, semi == std::wstring::npos ? std::wstring::npos : semi - start) + L"]";
        if (semi == std::wstring::npos)
            break;
        start = semi + 1;
    }
    return out;
}

// Sets a bit per "<n>" item below the limit.
void AddressBookCsv::ReadBracketMembers(const std::string& text, char* bitmap, int limit)
{
    std::size_t open = text.find('<');
    while (open != std::string::npos) {
        std::size_t close = text.find('>', open + 1);
        if (close == std::string::npos)
            break;
        std::string token = text.substr(open + 1, close - open - 1);
        char* end = nullptr;
        long n = std::strtol(token.c_str(), &end, 10);
        if (end != token.c_str() && n >= 0 && n < limit)
            abook::setBit(bitmap, static_cast<int>(n));
        open = text.find('<', close + 1);
    }
}

// Reads a legacy CSV file into the phone book's records; false when it cannot be opened or is not
// a phone-book file.
bool AddressBookTransfer::ReadLegacyCsv(const std::wstring& path, std::wstring* report)
{
    std::string text;
    if (!readFile(path, text))
        return false;
    return AddressBookCsv::ReadLegacyText(*this, text, report);
}

// The rows after the "Index" header, each in the record its number names: "S<n>" speed dial n
// (from 0), "G<n>" group n (from 1) after the speed dials. False, with the refused row in the report,
// for a text without that header (an empty file, a user-based one), a row without a number the book
// has, a number given twice, or a name or number longer than the device holds.
bool AddressBookCsv::ReadLegacyText(AddressBookTransfer& book, const std::string& text, std::wstring* report)
{
    std::vector<std::string_view> lines = splitLines(text, SIZE_MAX);
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find("Index") == std::string_view::npos)
        ++i;
    if (i == lines.size())
        return false;
    const BookLayout& l = book.faxBook;
    const int speeds = std::clamp(l.groupStartEntry, 0, static_cast<int>(book.faxRecords.size()));
    const int total = std::min(l.totalEntries, static_cast<int>(book.faxRecords.size()));
    const std::size_t nameMax = static_cast<std::size_t>(std::clamp(l.nameSize, 0, kRecordNameWidth - 1));
    const std::size_t numberMax = static_cast<std::size_t>(std::clamp(l.numberSize, 0, kRecordFieldWidth - 1));
    auto refuse = [&](std::size_t line, const std::wstring& why) {
        if (report != nullptr)
            XmlText::SetTagValue(*report, L"Refused Row", L"Row " + std::to_wstring(line + 1) + L": " + why);
        return false;
    };
    std::vector<bool> given(book.faxRecords.size(), false);
    std::vector<std::string> fields;
    for (++i; i < lines.size(); ++i) {
        if (lines[i].find_first_not_of(", ") == std::string_view::npos)
            continue;
        splitFields(lines[i], true, fields);
        const std::string& index = fields[0];
        const char lead = index.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(index[0])));
        const std::string digits = index.size() > 1 ? index.substr(1) : std::string();
        if ((lead != 'S' && lead != 'G') || digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return refuse(i, L"no entry number (S or G and its number)");
        const int n = std::stoi(digits);
        const int slot = lead == 'S' ? n : speeds + n - 1;
        if ((lead == 'S' && n >= speeds) || (lead == 'G' && (n < 1 || slot >= total)))
            return refuse(i, L"the device has no entry " + StringUtil::ToWide(index));
        if (given[static_cast<std::size_t>(slot)])
            return refuse(i, L"entry " + StringUtil::ToWide(index) + L" is given twice");
        given[static_cast<std::size_t>(slot)] = true;
        BookRecord& r = book.faxRecords[static_cast<std::size_t>(slot)];
        const std::uint8_t kind = lead == 'G' ? 1 : 0;
        if (fields.size() < 2)
            continue;
        const std::string& second = fields[1];
        const bool numberOnly = fields.size() == 2 && !second.empty() && (second[0] == 'T' || second[0] == 't');
        const std::string name = numberOnly ? std::string() : second;
        const std::string third = numberOnly ? second : fields.size() > 2 ? fields[2] : std::string();
        const bool isNumber = !third.empty() && (third[0] == 'T' || third[0] == 't');
        if (name.size() > nameMax)
            return refuse(i, L"the name is longer than " + std::to_wstring(nameMax) + L" characters");
        if (isNumber && third.size() - 1 > numberMax)
            return refuse(i, L"the number is longer than " + std::to_wstring(numberMax) + L" digits");
        r.kind = kind;
        abook::storeBytes(r.name, name, kRecordNameWidth - 1, kRecordNameWidth);
        if (isNumber) {
            abook::storeBytes(r.number, third.substr(1), kRecordFieldWidth - 1, kRecordFieldWidth);
        } else if (!third.empty()) {
            std::size_t lt = third.find('<');
            ReadBracketMembers(lt == std::string::npos ? third : third.substr(lt), r.number, speeds);
        }
    }
    return true;
}
