// The book documents of a device: the layouts of its phone, e-mail and user-based books.
#include "addressbook/AddressBookTransfer.h"

#include "common/DeviceData.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "uimanager/IUIManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <type_traits>

namespace {

namespace px = plat::xml;

// The longest request or header a book document may ask for.
constexpr std::int32_t kMaxHeader = 64 * 1024;

// Leading decimal number as the C library reads it: blanks, sign, digits; 0 without digits.
std::int32_t decimal(const std::string& text)
{
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// One book document parsed, with attribute lookups on the first node of a path.
class BookDocument {
public:
    explicit BookDocument(const std::wstring& text) : parsed_(px::parseMemory(plat::toUtf8(text))) {}
    bool loaded() const { return static_cast<bool>(parsed_); }
    xmlNode* node(const std::string& path) const
    {
        return parsed_ ? px::selectSingle(parsed_.doc.get(), path) : nullptr;
    }
    // The attribute text; false when the node or the attribute is absent or empty.
    bool text(const std::string& path, const char* name, std::string& value) const
    {
        xmlNode* n = node(path);
        return n && px::attribute(n, name, value) && !value.empty();
    }
    // Sets the field from a decimal attribute, leaving it as it was when the attribute is absent.
    bool number(const std::string& path, const char* name, std::int32_t& field) const
    {
        std::string v;
        if (!text(path, name, v))
            return false;
        field = decimal(v);
        return true;
    }
    // Fills a request or header buffer from the element's bracketed byte children.
    void header(const std::string& path, std::int32_t& length, std::vector<std::uint8_t>& bytes) const
    {
        xmlNode* n = node(path);
        if (!n)
            return;
        std::string v;
        length = px::attribute(n, "HEADERSIZE", v) ? decimal(v) : 0;
        if (length < 0)
            length = 0;
        if (length > kMaxHeader) { // refused with its layout, nothing allocated
            length = -1;
            bytes.clear();
            return;
        }
        bytes.assign(static_cast<std::size_t>(length), 0);
        int at = 0;
        for (xmlNode* child : px::childElements(n)) {
            if (at >= length)
                break;
            std::string size, data;
            px::attribute(child, "SIZE", size);
            px::attribute(child, "DATA", data);
            int most = std::min(decimal(size), length - at);
            if (most > 0)
                at += AddressBookTransfer::ParseHexBytes(plat::fromUtf8(data), most, bytes.data() + at);
        }
    }

private:
    px::ParseResult parsed_;
};

// The eight transfer fields, common to the three books.
template <class Layout> void readTransfer(const BookDocument& doc, const std::string& root, Layout& l)
{
    doc.header("/" + root + "/Get/HostToPrinter/" + root + "Header", l.getRequestLength, l.getRequest);
    doc.number("/" + root + "/Get/PrinterToHost", "PACKETSIZE", l.getReplySize);
    doc.number("/" + root + "/Get/PrinterToHost/" + root + "Header", "HEADERSIZE", l.getReplyHeaderSize);
    doc.number("/" + root + "/Set/HostToPrinter", "PACKETSIZE", l.setPacketSize);
    doc.header("/" + root + "/Set/HostToPrinter/" + root + "Header", l.setHeaderLength, l.setHeader);
    doc.number("/" + root + "/Set/PrinterToHost", "PACKETSIZE", l.setReplySize);
}

// A number cut to the 32-bit range.
std::int32_t clamped(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Whether `first` and `count` name records within the first `total` ones.
bool within(std::int64_t first, std::int64_t count, std::int64_t total)
{
    return first >= 0 && count >= 0 && first + count <= total;
}

// Whether the entries, each `record` bytes behind the header, fit the declared read reply.
template <class Layout> bool replyHolds(const Layout& l, std::int64_t record)
{
    return l.getReplySize <= 0 ||
           (l.getReplyHeaderSize >= 0 && l.getReplyHeaderSize + record * l.totalEntries <= l.getReplySize);
}

// Whether the request and the write header are whole buffers of their lengths.
template <class Layout> bool headersWhole(const Layout& l)
{
    return l.getRequestLength >= 0 && l.getRequestLength == static_cast<std::int64_t>(l.getRequest.size()) &&
           l.setHeaderLength >= 0 && l.setHeaderLength == static_cast<std::int64_t>(l.setHeader.size());
}

// A legacy book document: `root` is "Phonebook" or "Emailbook". A layout that is not sound
// becomes an empty one: the device's book is refused.
void readLegacyBook(const std::wstring& text, const std::string& root, const char* numberElement,
                    BookLayout& layout)
{
    BookDocument doc(text);
    if (!doc.loaded())
        return;
    BookLayout l = layout;
    readTransfer(doc, root, l);
    const std::string data = "/" + root + "/Get/PrinterToHost/" + root + "Data";
    doc.number(data, "TOTALENTRY", l.totalEntries);
    if (doc.number(data, "GROUPSTARTENTRY", l.groupStartEntry))
        l.groupCount = clamped(std::int64_t(l.totalEntries) - l.groupStartEntry);
    doc.number(data + "/Name", "SIZE", l.nameSize);
    doc.number(data + "/" + numberElement, "SIZE", l.numberSize);
    layout = AddressBookTransfer::IsSoundLayout(l) ? std::move(l) : BookLayout{};
}

} // namespace

// Fills the layouts from the Directory element's text.
void AddressBookTransfer::ReadDirectory(const std::wstring& directory)
{
    auto parsed = px::parseMemory(plat::toUtf8(directory));
    if (!parsed)
        return;
    xmlNode* dir = px::selectSingle(parsed.doc.get(), "/Directory");
    if (!dir)
        return;
    for (xmlNode* child : px::childElements(dir)) {
        std::string type;
        px::attribute(child, "TYPE", type);
        std::wstring xml = plat::fromUtf8(px::serializeNode(child));
        if (bookKind == 1) {
            if (plat::equalsNoCaseAscii(type, "USERBASEDADDRESSBOOK"))
                GetUserBasedBook(xml);
            return;
        }
        if (plat::equalsNoCaseAscii(type, "PHONEBOOK"))
            GetPhonebook(xml);
        else if (plat::equalsNoCaseAscii(type, "EMAILBOOK"))
            GetEmailbook(xml);
    }
}

// Fills the phone book's layout; a refused one leaves no book and no records.
void AddressBookTransfer::GetPhonebook(const std::wstring& book)
{
    readLegacyBook(book, "Phonebook", "PhoneNumber", faxBook);
    if (faxBook.totalEntries == 0)
        faxRecords.clear();
}

// Fills the e-mail book's layout; a refused one leaves no book and no records.
void AddressBookTransfer::GetEmailbook(const std::wstring& book)
{
    readLegacyBook(book, "Emailbook", "EmailAddress", emailBook);
    if (emailBook.totalEntries == 0)
        emailRecords.clear();
}

// Fills the user-based book's layout.
void AddressBookTransfer::GetUserBasedBook(const std::wstring& book)
{
    BookDocument doc(book);
    if (!doc.loaded())
        return;
    const std::string root = "Userbasedaddressbook";
    UserBookLayout l = userBook;
    readTransfer(doc, root, l);
    const std::string data = "/" + root + "/Get/PrinterToHost/" + root + "Data";
    doc.number(data, "TOTALENTRY", l.totalEntries);
    doc.number(data, "FAXGROUPSTARTENTRY", l.faxGroupStartEntry);
    doc.number(data, "EMAILGROUPSTARTENTRY", l.emailGroupStartEntry);
    doc.number(data, "EMAILGROUPMEMBERS", l.emailGroupMembers);
    doc.number(data, "SINGLEGROUPMEMBERS", l.singleGroupMembers);
    doc.number(data, "NOSINGLEGROUP", l.singleGroupCount);
    doc.number(data, "SINGLEGROUPSTARTINDEX", l.singleGroupStartIndex);
    doc.number(data, "NOINDIVIDUAL", l.individualCount);
    doc.number(data, "NOFAXGROUP", l.faxGroupCount);
    doc.number(data, "NOEMAILGROUP", l.emailGroupCount);
    doc.number(data + "/Name", "SIZE", l.nameSize);
    doc.number(data + "/EmailAddress", "SIZE", l.emailSize);
    doc.number(data + "/GroupName", "SIZE", l.groupNameSize);
    doc.number(data + "/PhoneNumber", "SIZE", l.numberSize);
    std::string v;
    l.singleGroup = doc.text("/" + root, "SINGLEGROUP", v) && v == "TRUE" ? 1 : 0;
    if (doc.text("/" + root, "STRING", v))
        l.bookLabel = plat::fromUtf8(v);
    l.emailSupported = doc.text("/" + root, "EmailBook", v) && v == "FALSE" ? 0 : 1;
    doc.number("/" + root + "/Get", "TimeoutValue", l.getTimeout);
    doc.number("/" + root + "/Set", "TimeoutValue", l.setTimeout);
    if (IsSoundLayout(l)) {
        userBook = std::move(l);
        return;
    }
    userBook = UserBookLayout{}; // the device's book is refused
    userRecords.clear();
}

// Reads bracketed hexadecimal tokens into at most `size` bytes; the count written.
int AddressBookTransfer::ParseHexBytes(const std::wstring& data, int size, std::uint8_t* output)
{
    int count = 0;
    std::size_t open = data.find(L'[');
    while (open != std::wstring::npos && count < size) {
        std::size_t close = data.find(L']', open + 1);
        if (close == std::wstring::npos)
            break;
        std::string token = plat::toUtf8(data.substr(open + 1, close - open - 1));
        output[count++] = static_cast<std::uint8_t>(std::strtoul(token.c_str(), nullptr, 16) & 0xFF);
        open = data.find(L'[', close + 1);
    }
    return count;
}

// A fresh zeroed table for the user-based book, nothing modified; none for a layout that is not sound.
void AddressBookTransfer::ResetUserRecords()
{
    const bool sound = IsSoundLayout(userBook) && userBook.totalEntries > 0;
    const std::size_t count = sound ? static_cast<std::size_t>(userBook.totalEntries) : 0;
    // A table of the same size is zeroed in place, in one pass.
    static_assert(std::is_trivially_copyable_v<UserBookRecord>);
    if (count > 0 && userRecords.size() == count)
        std::memset(static_cast<void*>(userRecords.data()), 0, count * sizeof(UserBookRecord));
    else
        userRecords.assign(count, {});
    modifiedMask = 0;
}

// Whether the device declares a book for the view type.
bool AddressBookTransfer::HasEntries(const std::wstring& viewType) const
{
    if (bookKind == 1)
        return userBook.totalEntries > 0;
    if (bookKind != 0)
        return false;
    return (viewType.find(L"fax") != std::wstring::npos && faxBook.totalEntries > 0) ||
           (viewType.find(L"email") != std::wstring::npos && emailBook.totalEntries > 0);
}

// Whether the layouts of the book kind are sound.
bool AddressBookTransfer::LayoutFitsRecords() const
{
    if (bookKind == 1)
        return IsSoundLayout(userBook);
    return IsSoundLayout(faxBook) && IsSoundLayout(emailBook);
}

// The legacy checks: entries, the groups' start and count, the widths and the read reply.
bool AddressBookTransfer::IsSoundLayout(const BookLayout& l)
{
    return l.totalEntries >= 0 && l.totalEntries <= kMaxEntries &&
           within(l.groupStartEntry, l.groupCount, l.totalEntries) && l.nameSize >= 0 &&
           l.nameSize <= kRecordNameWidth && l.numberSize >= 0 && l.numberSize <= kRecordFieldWidth &&
           headersWhole(l) && replyHolds(l, 4 + std::int64_t(l.nameSize) + l.numberSize);
}

// The user-based checks: entries, the individuals and the three kinds of groups, the start entries,
// the widths and the read reply.
bool AddressBookTransfer::IsSoundLayout(const UserBookLayout& l)
{
    const std::int64_t total = l.totalEntries;
    return total >= 0 && total <= kMaxEntries && within(0, l.individualCount, total) &&
           l.faxGroupCount >= 0 && l.emailGroupCount >= 0 &&
           within(l.individualCount, std::int64_t(l.faxGroupCount) + l.emailGroupCount, total) &&
           within(l.individualCount, l.singleGroupCount, total) &&
           within(l.faxGroupStartEntry, l.faxGroupCount, total) &&
           within(l.emailGroupStartEntry, l.emailGroupCount, total) &&
           within(l.singleGroupStartIndex, 0, total) && l.nameSize >= 0 && l.nameSize <= kRecordNameWidth &&
           l.numberSize >= 0 && l.numberSize <= kRecordFieldWidth && l.emailSize >= 0 &&
           l.emailSize <= kRecordFieldWidth && headersWhole(l) &&
           replyHolds(l, 4 + std::int64_t(l.nameSize) + l.numberSize + l.emailSize);
}

// The selected device through the UI manager.
bool AddressBookTransfer::SelectedDevice(DeviceData& device) const
{
    if (!uiManager)
        return false;
    uiManager->GetSelectedDevice(&device);
    return true;
}
