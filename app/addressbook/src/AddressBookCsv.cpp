// The two CSV forms of the address book: writers, readers and the import and export dispatch.
#include "addressbook/AddressBookCsv.h"

#include "RecordText.h"
#include "addressbook/AddressBookTransfer.h"
#include "common/DeviceData.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "plat/text.h"
#include "uimanager/IUIManager.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <set>
#include <string_view>
#include <utility>

namespace {

const char* const kCrLf = "\r\n";
const std::string kEmptyRow = std::string(24, ',') + "\r\n";
const char* const kIndividualHeader =
    "Speed No,User Name,Fax,Email,SMB Address,SMB Port,SMB Anonymous,SMB ID,SMB Password,SMB Domain,"
    "SMB Shared Folder,SMB File Prefix,SMB Filing Policy,SMB Folder Policy,SMB Folder Date,FTP Address,"
    "FTP Port,FTP Anonymous,FTP ID,FTP Password,FTP Shared Folder,FTP File Prefix,FTP Filing Policy,"
    "FTP Folder Policy,FTP Folder Date";
const char* const kIndividualTail = ",,0,0,,,,,,0,0,0,,0,0,,,,,0,0,0";

// A field as RFC 4180 writes it: in double quotes, its own quotes doubled, when it holds a comma, a
// quote or a line break, so that it reads back as it was.
std::string csvField(const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string out = "\"";
    for (char c : field) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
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

// One row of a CSV text: the line it starts on (from 1) and its fields.
struct CsvRow {
    std::size_t line = 0;
    std::vector<std::string> fields;
};

// The rows of a CSV text as RFC 4180 reads them, one at a time: fields split at commas; a field
// opened by a double quote runs to its closing quote, holding commas, line breaks and doubled quotes;
// CR LF or LF ends a row. A UTF-8 byte-order mark at the start is dropped and a zero byte ends the
// text (an older export ended so). A row read into the same CsvRow again reuses its fields' storage.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text)
    {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            text_.remove_prefix(3);
        if (std::size_t zero = text_.find('\0'); zero != std::string_view::npos)
            text_ = text_.substr(0, zero);
    }

    // The next row into `row`; false at the end of the text.
    bool next(CsvRow& row)
    {
        if (i_ >= text_.size())
            return false;
        row.line = line_;
        std::size_t used = 0;
        std::string* field = &take(row, used);
        bool quoted = false, wasQuoted = false;
        const std::size_t n = text_.size();
        while (i_ < n) {
            if (quoted) {
                // Up to the next quote at once, counting the line breaks it holds.
                const std::size_t q = std::min(text_.find('"', i_), n);
                line_ += static_cast<std::size_t>(std::count(text_.begin() + i_, text_.begin() + q, '\n'));
                field->append(text_.data() + i_, q - i_);
                i_ = q;
                if (i_ >= n)
                    break;
                ++i_;
                if (i_ < n && text_[i_] == '"') {
                    *field += '"';
                    ++i_;
                } else {
                    quoted = false;
                }
                continue;
            }
            // The plain characters up to the next that may end the field, at once.
            std::size_t j = i_;
            while (j < n && !mayEnd(text_[j]))
                ++j;
            field->append(text_.data() + i_, j - i_);
            i_ = j;
            if (i_ >= n)
                break;
            const char c = text_[i_++];
            if (c == ',') {
                field = &take(row, used);
                wasQuoted = false;
            } else if (c == '\n' || (c == '\r' && i_ < n && text_[i_] == '\n')) {
                i_ += c == '\r' ? 1 : 0;
                ++line_;
                break;
            } else if (c == '"' && field->empty() && !wasQuoted) {
                quoted = wasQuoted = true;
            } else {
                *field += c;
            }
        }
        row.fields.resize(used);
        return true;
    }

private:
    // Whether a character outside quotes may end a field or open a quoted one.
    static bool mayEnd(char c) { return c == ',' || c == '\n' || c == '\r' || c == '"'; }

    // The row's next field, emptied (its storage kept when the row had one there).
    static std::string& take(CsvRow& row, std::size_t& used)
    {
        if (used == row.fields.size())
            row.fields.emplace_back();
        std::string& f = row.fields[used++];
        f.clear();
        return f;
    }

    std::string_view text_;
    std::size_t i_ = 0;
    std::size_t line_ = 1;
};

// Every row of a CSV text, as CsvReader reads them.
std::vector<CsvRow> readCsv(std::string_view text)
{
    std::vector<CsvRow> rows;
    CsvReader reader(text);
    for (CsvRow row; reader.next(row);)
        rows.push_back(row);
    return rows;
}

// A field's text in wide characters, into `out` (its storage kept for plain ASCII).
void wideField(const std::string& field, std::wstring& out)
{
    if (std::all_of(field.begin(), field.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.resize(field.size());
        for (std::size_t i = 0; i < field.size(); ++i)
            out[i] = static_cast<wchar_t>(field[i]);
    } else {
        out = plat::fromUtf8(field);
    }
}

// Whether a row holds nothing but empty fields.
bool blankRow(const CsvRow& row)
{
    for (const std::string& f : row.fields)
        if (f.find_first_not_of(' ') != std::string::npos)
            return false;
    return true;
}

// A file's text as UTF-8, from the encoding it is in: UTF-16 with its byte-order mark, UTF-8 (with
// or without its mark), else Windows-1252, as a spreadsheet writes text in the ANSI code page.
std::string fileAsUtf8(const std::string& bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return plat::toUtf8(plat::fromUtf16LeBytes(std::string_view(bytes).substr(2)));
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF)
        return plat::toUtf8(plat::fromCodePage(std::string_view(bytes).substr(2), "UTF-16BE"));
    const std::string_view text(bytes.data(), std::min(bytes.size(), bytes.find('\0')));
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
    bool lossy = false;
    if (!plat::fromCodePage(text, "UTF-8", &lossy).empty() && !lossy)
        return std::string(text);
    return plat::toUtf8(plat::fromCodePage(text, "WINDOWS-1252"));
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

// What keeps a file from being read as comma-separated text: UTF-16 without its byte-order mark, or
// fields separated by ";"; empty for neither.
std::wstring fileFault(const std::string& bytes, const CsvRow& first)
{
    const std::string_view head(bytes.data(), std::min<std::size_t>(bytes.size(), 256));
    const bool marked = head.size() >= 2 && ((static_cast<unsigned char>(head[0]) == 0xFF &&
                                              static_cast<unsigned char>(head[1]) == 0xFE) ||
                                             (static_cast<unsigned char>(head[0]) == 0xFE &&
                                              static_cast<unsigned char>(head[1]) == 0xFF));
    if (!marked && head.size() >= 2 && std::count(head.begin(), head.end(), '\0') * 4 >= static_cast<long>(head.size()))
        return L"The file is UTF-16 text without its byte-order mark: save it as UTF-8 or as Unicode text "
               L"with its mark";
    if (first.fields.size() == 1 && first.fields[0].find(';') != std::string::npos)
        return L"The file's fields are separated by \";\", not by commas: save it as comma-separated values";
    return {};
}

enum class Section { None, Individual, FaxGroup, EmailGroup, SingleGroup };

// A group's ";"-separated members as entry numbers from 1 to `individuals`; false, with the first
// member that is none in `bad`, otherwise. An empty list is no member.
bool memberNumbers(const std::wstring& text, int individuals, std::wstring& bad, std::vector<int>& out)
{
    if (text.empty())
        return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = text.find(L';', start);
        const std::wstring token = text.substr(start, semi == std::wstring::npos ? std::wstring::npos : semi - start);
        int n = 0;
        const bool digits = !token.empty() && token.size() <= 6 &&
                            std::all_of(token.begin(), token.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
        for (std::size_t d = 0; digits && d < token.size(); ++d)
            n = n * 10 + (token[d] - L'0');
        if (!digits || n < 1 || n > individuals) {
            bad = token;
            return false;
        }
        out.push_back(n);
        if (semi == std::wstring::npos)
            return true;
        start = semi + 1;
    }
}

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
    out += csvField(model) + ",," + kCrLf + kCrLf + "Index,Name,Tel Number/Group Number" + kCrLf;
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
            out += csvField("T" + abook::fieldBytes(rec.number, l.numberSize, kRecordFieldWidth));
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
        csvField(StringUtil::ToNarrow(modelWithPostfix(modelName(book), modelPostfix(book)))) + kEmptyRow + kEmptyRow;
    out += std::string(kIndividualHeader) + kCrLf;
    for (int r = 0; r < l.individualCount && r < static_cast<int>(book.userRecords.size()); ++r) {
        const UserBookRecord& u = book.userRecords[r];
        std::string name = abook::fieldBytes(u.name, l.nameSize, kRecordNameWidth);
        std::string number = abook::fieldBytes(u.number, l.numberSize, kRecordFieldWidth);
        std::string email = abook::fieldBytes(u.email, l.emailSize, kRecordFieldWidth);
        if (name.empty() && number.empty() && email.empty())
            continue;
        out += std::to_string(r + 1) + "," + csvField(name) + "," + csvField(number) + "," + csvField(email) +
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
        if (!book.ReadLegacyCsv(path, &report, true)) {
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
// Every row is taken whole or refused with its row number and reason: the book keeps nothing of
// a file with a refused row, and the report names the first refused row and how many there were.
bool AddressBookCsv::ImportText(AddressBookTransfer& book, const std::string& text, std::wstring& report)
{
    const std::string utf8 = fileAsUtf8(text);
    CsvReader reader(utf8);
    CsvRow row;
    const bool any = reader.next(row);
    const std::string first = !any || row.fields.empty() ? std::string() : row.fields[0];
    const std::wstring model = plat::fromUtf8(first);
    const std::wstring device = modelName(book);
    if (model.empty() || (model != device && model != modelWithPostfix(device, modelPostfix(book)))) {
        // A file that is no comma-separated text of ours is told as such; another model's as that.
        const std::wstring fault = fileFault(text, any ? row : CsvRow{});
        if (!fault.empty())
            XmlText::SetTagValue(report, L"Refused Row", fault);
        else
            XmlText::SetTagValue(report, L"Model Incorrect", model);
        return false;
    }
    const UserBookLayout& l = book.userBook;
    Section section = Section::None;
    int rejected = 0;
    // The numbers each section has taken so far.
    std::array<std::vector<bool>, 5> numbers;
    auto firstTime = [&numbers](Section section, int number) {
        std::vector<bool>& taken = numbers[static_cast<std::size_t>(section)];
        if (taken.size() <= static_cast<std::size_t>(number))
            taken.resize(static_cast<std::size_t>(number) + 1);
        if (taken[static_cast<std::size_t>(number)])
            return false;
        taken[static_cast<std::size_t>(number)] = true;
        return true;
    };
    std::set<std::pair<Section, std::wstring>> groupNames;
    // The rows of groups with their members, checked once every row is in.
    std::vector<std::pair<std::size_t, std::vector<int>>> memberRows;
    std::wstring index, name, third, email;
    while (reader.next(row)) {
        auto refuse = [&](const std::wstring& reason) {
            if (rejected++ == 0)
                XmlText::SetTagValue(report, L"Refused Row", L"Row " + std::to_wstring(row.line) + L": " + reason);
        };
        // A header word in one of the first five fields opens its section.
        Section opened = Section::None;
        for (std::size_t f = 0; f < row.fields.size() && f < 5 && opened == Section::None; ++f) {
            // As views, so that a field of another length is told apart without comparing bytes.
            const std::string_view v = row.fields[f];
            opened = v == std::string_view("Speed No")               ? Section::Individual
                     : v == std::string_view("Fax Group Speed No")   ? Section::FaxGroup
                     : v == std::string_view("Email Group Speed No") ? Section::EmailGroup
                     : v == std::string_view("Group Speed No")       ? Section::SingleGroup
                                                                     : Section::None;
        }
        auto at = [&](std::size_t f, std::wstring& out) {
            if (f < row.fields.size())
                wideField(row.fields[f], out);
            else
                out.clear();
        };
        at(0, index);
        at(1, name);
        at(2, third);
        at(3, email);
        if (opened != Section::None) {
            section = opened;
            if (opened != Section::Individual || row.fields[0] == "Speed No")
                continue; // the header line itself
        }
        if (section == Section::None || blankRow(row))
            continue;
        const bool digits = !index.empty() && index.size() <= 6 &&
                            std::all_of(index.begin(), index.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
        int number = 0;
        for (std::size_t d = 0; digits && d < index.size(); ++d)
            number = number * 10 + (index[d] - L'0');
        if (section == Section::Individual) {
            if (name.empty() && third.empty() && email.empty())
                continue; // a speed number without an entry
            if (!digits)
                refuse(L"the speed number \"" + index + L"\" is not a number");
            else if (number < 1 || number > l.individualCount)
                refuse(L"speed number " + index + L" is beyond the " + std::to_wstring(l.individualCount) +
                       L" entries the device holds");
            else if (!firstTime(section, number))
                refuse(L"speed number " + index + L" is given twice");
            else if (third.empty() && email.empty())
                refuse(L"the entry has neither a fax number nor an e-mail address");
            else if (!name.empty() && !AddressBookTransfer::IsValidName(name))
                refuse(L"the name is not valid");
            else if (!third.empty() && !AddressBookTransfer::IsValidFaxNumber(third))
                refuse(L"the fax number is not valid");
            else if (!email.empty() && !AddressBookTransfer::IsValidEmail(email))
                refuse(L"the e-mail address is not valid");
            else if (!abook::fits(name, l.nameSize, kRecordNameWidth))
                refuse(L"the name is longer than the " + std::to_wstring(l.nameSize) + L" characters the device holds");
            else if (!abook::fits(third, l.numberSize, kRecordFieldWidth))
                refuse(L"the fax number is longer than the " + std::to_wstring(l.numberSize) +
                       L" digits the device holds");
            else if (!abook::fits(email, l.emailSize, kRecordFieldWidth))
                refuse(L"the e-mail address is longer than the " + std::to_wstring(l.emailSize) +
                       L" characters the device holds");
            else if (!book.AddIndividual(number, name, email, third, 0))
                refuse(L"the entry cannot be stored");
            continue;
        }
        if (name.empty() && third.empty())
            continue;
        const int count = section == Section::FaxGroup     ? l.faxGroupCount
                          : section == Section::EmailGroup ? l.emailGroupCount
                                                           : l.singleGroupCount;
        if (!digits)
            refuse(L"the group number \"" + index + L"\" is not a number");
        else if (number < 1 || number > count)
            refuse(L"group number " + index + L" is beyond the " + std::to_wstring(count) +
                   L" groups the device holds");
        else if (!firstTime(section, number))
            refuse(L"group number " + index + L" is given twice");
        else if (name.empty())
            refuse(L"the group has no name");
        else if (!AddressBookTransfer::IsValidName(name))
            refuse(L"the group name is not valid");
        else if (!abook::fits(name, l.nameSize, kRecordNameWidth))
            refuse(L"the group name is longer than the " + std::to_wstring(l.nameSize) +
                   L" characters the device holds");
        else if (!groupNames.insert({section, plat::toLower(name)}).second)
            refuse(L"the group name " + name + L" is given twice");
        else {
            std::wstring bad;
            std::vector<int> numbers;
            if (!memberNumbers(third, l.individualCount, bad, numbers)) {
                refuse(L"the group member \"" + bad + L"\" is not an entry of the book");
                continue;
            }
            const std::wstring members = ToBracketList(third);
            const bool stored = section == Section::FaxGroup     ? book.AddFaxGroup(number, name, members)
                                : section == Section::EmailGroup ? book.AddEmailGroup(number, name, members)
                                                                 : book.AddSingleGroup(number, name, members);
            if (!stored)
                refuse(L"the group's members are not entries of the book");
            else
                memberRows.emplace_back(row.line, std::move(numbers));
        }
    }
    // Every member is an entry the file gave.
    for (const auto& [line, members] : memberRows)
        for (int m : members) {
            const bool held = static_cast<std::size_t>(m) <= book.userRecords.size();
            const UserBookRecord* r = held ? &book.userRecords[static_cast<std::size_t>(m - 1)] : nullptr;
            if (r == nullptr || (r->name[0] == '\0' && r->number[0] == '\0' && r->email[0] == '\0')) {
                if (rejected++ == 0)
                    XmlText::SetTagValue(report, L"Refused Row",
                                         L"Row " + std::to_wstring(line) + L": the group member \"" +
                                             std::to_wstring(m) + L"\" is not an entry of the book");
                break;
            }
        }
    if (rejected > 0)
        XmlText::SetTagValue(report, L"Rejected Rows", std::to_wstring(rejected));
    return rejected == 0;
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
// a phone-book file. An import checks each entry as the popup does.
bool AddressBookTransfer::ReadLegacyCsv(const std::wstring& path, std::wstring* report, bool import)
{
    std::string text;
    if (!readFile(path, text))
        return false;
    return AddressBookCsv::ReadLegacyText(*this, text, report, import);
}

// The rows after the "Index" header, each in the record its number names: "S<n>" speed dial n
// (from 0), "G<n>" group n (from 1) after the speed dials. False, with the refused row in the report,
// for a text without that header (an empty file, a user-based one), a row without a number the book
// has, a number given twice, or a name or number longer than the device holds. An import (a file of
// the user's, in the encoding it is in) also refuses a name or number the popup refuses, a speed dial
// without its "T" number and a group member that is not an entry of the book.
bool AddressBookCsv::ReadLegacyText(AddressBookTransfer& book, const std::string& bytes, std::wstring* report,
                                    bool import)
{
    const std::string text = import ? fileAsUtf8(bytes) : bytes;
    const std::vector<CsvRow> rows = readCsv(text);
    auto header = [](const CsvRow& row) {
        for (const std::string& f : row.fields)
            if (f.find("Index") != std::string::npos)
                return true;
        return false;
    };
    std::size_t i = 0;
    while (i < rows.size() && !header(rows[i]))
        ++i;
    if (i == rows.size())
        return false;
    const BookLayout& l = book.faxBook;
    const int speeds = std::clamp(l.groupStartEntry, 0, static_cast<int>(book.faxRecords.size()));
    const int total = std::min(l.totalEntries, static_cast<int>(book.faxRecords.size()));
    const std::size_t nameMax = static_cast<std::size_t>(std::clamp(l.nameSize, 0, kRecordNameWidth - 1));
    const std::size_t numberMax = static_cast<std::size_t>(std::clamp(l.numberSize, 0, kRecordFieldWidth - 1));
    auto refuse = [&](std::size_t row, const std::wstring& why) {
        if (report != nullptr)
            XmlText::SetTagValue(*report, L"Refused Row", L"Row " + std::to_wstring(rows[row].line) + L": " + why);
        return false;
    };
    std::vector<bool> given(book.faxRecords.size(), false);
    // An import's groups: the row and the speed dials each names, checked once every row is in.
    std::vector<std::pair<std::size_t, std::vector<long>>> groups;
    for (++i; i < rows.size(); ++i) {
        if (blankRow(rows[i]))
            continue;
        const std::vector<std::string>& fields = rows[i].fields;
        const std::string& index = fields[0];
        const char lead = index.empty() ? '\0' : plat::toUpperAscii(index.substr(0, 1))[0];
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
        // An empty slot is written as its number and a bare "T".
        const bool blank = name.empty() && (third.empty() || third == "T" || third == "t");
        if (import && !blank) {
            if (!name.empty() && !AddressBookTransfer::IsValidName(plat::fromUtf8(name)))
                return refuse(i, L"the name " + plat::fromUtf8(name) + L" is not valid");
            if (kind == 0 && (!isNumber || third.size() < 2))
                return refuse(i, L"the speed dial has no fax number (T and its digits)");
            if (kind == 0 && !AddressBookTransfer::IsValidFaxNumber(plat::fromUtf8(third.substr(1))))
                return refuse(i, L"the fax number " + plat::fromUtf8(third.substr(1)) + L" is not valid");
            if (kind == 1) {
                if (name.empty())
                    return refuse(i, L"the group has no name");
                std::vector<long> members;
                const std::size_t lt = third.find('<');
                for (std::size_t open = lt; open != std::string::npos; open = third.find('<', open + 1)) {
                    const std::size_t close = third.find('>', open + 1);
                    const std::string token = third.substr(open + 1, close == std::string::npos ? std::string::npos
                                                                                                : close - open - 1);
                    if (token.empty() || token.size() > 5 || token.find_first_not_of("0123456789") != std::string::npos)
                        return refuse(i, L"the group member <" + plat::fromUtf8(token) + L"> is not an entry of the book");
                    members.push_back(std::stol(token));
                }
                if (members.empty())
                    return refuse(i, L"the group has no members");
                groups.emplace_back(i, std::move(members));
            }
        }
        r.kind = kind;
        abook::storeBytes(r.name, name, kRecordNameWidth - 1, kRecordNameWidth);
        if (isNumber) {
            abook::storeBytes(r.number, third.substr(1), kRecordFieldWidth - 1, kRecordFieldWidth);
        } else if (!third.empty()) {
            std::size_t lt = third.find('<');
            ReadBracketMembers(lt == std::string::npos ? third : third.substr(lt), r.number, speeds);
        }
    }
    for (const auto& [row, members] : groups)
        for (long m : members)
            if (m >= speeds || (book.faxRecords[static_cast<std::size_t>(m)].name[0] == '\0' &&
                                book.faxRecords[static_cast<std::size_t>(m)].number[0] == '\0'))
                return refuse(row, L"the group member <" + std::to_wstring(m) + L"> is not an entry of the book");
    return true;
}
