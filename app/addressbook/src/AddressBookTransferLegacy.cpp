// Moving the legacy books: record packets over USB for both books, the phone book's CSV file over
// HTTP for a network device.
#include "BookUsbPort.h"
#include "addressbook/AddressBookCsv.h"
#include "addressbook/AddressBookTransfer.h"

#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "deviceio/HTTPClient.h"
#include "deviceio/QVRUSBDevInfo.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t kWriteTimeoutMs = 1000;
constexpr std::uint32_t kReadTimeoutMs = 2000;
constexpr std::int32_t kMaxBuffer = 64 * 1024 * 1024;
const char* const kBoundary = "---------------------------qvrphonebookcsvupload";

// Reads one legacy book into `records`; false when the request or the reply did not go whole.
bool readBook(BookUsbPort& port, const BookLayout& l, std::vector<BookRecord>& records)
{
    if (l.getReplySize < l.getReplyHeaderSize || l.getReplyHeaderSize < 0 || l.getReplySize > kMaxBuffer ||
        l.getRequestLength != static_cast<std::int32_t>(l.getRequest.size()))
        return false;
    std::vector<std::uint8_t> reply(static_cast<std::size_t>(l.getReplySize), 0);
    const std::uint32_t head = static_cast<std::uint32_t>(l.getReplyHeaderSize);
    const std::uint32_t rest = static_cast<std::uint32_t>(l.getReplySize) - head;
    if (port.write(l.getRequest.data(), l.getRequestLength, kWriteTimeoutMs, 1) !=
            static_cast<std::uint32_t>(l.getRequestLength) ||
        port.read(reply.data(), head, kReadTimeoutMs) != head ||
        port.read(reply.data() + head, rest, kReadTimeoutMs) != rest)
        return false;
    return AddressBookTransfer::ParseLegacyRecords(reply, l, records);
}

// Writes one legacy book; false when the packet cannot hold it, goes short or the reply does.
bool writeBook(BookUsbPort& port, const BookLayout& l, const std::vector<BookRecord>& records)
{
    const std::int64_t size = 4 + l.nameSize + l.numberSize;
    if (l.setPacketSize <= 0 || l.setPacketSize > kMaxBuffer ||
        l.setHeaderLength != static_cast<std::int32_t>(l.setHeader.size()) ||
        l.setHeaderLength + size * l.totalEntries > l.setPacketSize ||
        static_cast<int>(records.size()) < l.totalEntries || l.setReplySize < 0 ||
        l.setReplySize > kMaxBuffer)
        return false;
    std::vector<std::uint8_t> packet(static_cast<std::size_t>(std::max(l.setPacketSize, l.setReplySize)), 0);
    std::memcpy(packet.data(), l.setHeader.data(), l.setHeader.size());
    std::size_t at = l.setHeader.size();
    for (int i = 0; i < l.totalEntries; ++i, at += static_cast<std::size_t>(size)) {
        const BookRecord& r = records[i];
        packet[at] = static_cast<std::uint8_t>((i + 1) >> 8);
        packet[at + 1] = static_cast<std::uint8_t>((i + 1) & 0xFF);
        packet[at + 2] = r.kind;
        packet[at + 3] = r.faxJobLock;
        std::memcpy(&packet[at + 4], r.name, l.nameSize);
        if (r.kind == 1)
            std::memcpy(&packet[at + 4 + l.nameSize], r.number, l.numberSize);
        else
            std::memcpy(&packet[at + 4 + l.nameSize], r.number, strnlen(r.number, l.numberSize));
    }
    const std::uint32_t length = static_cast<std::uint32_t>(l.setPacketSize);
    if (port.write(packet.data(), length, kWriteTimeoutMs, 3) != length)
        return false;
    const std::uint32_t reply = static_cast<std::uint32_t>(l.setReplySize);
    return port.read(packet.data(), reply, kWriteTimeoutMs) == reply;
}

// The local copy of the network download.
std::wstring downloadPath()
{
    return FileUtil::GetAllUsersFolder() + L"/UIScripts/temp/address_book.csv";
}

} // namespace

// A fresh table of the layout's entries from the reply's record stream; false for a layout that
// is not sound.
bool AddressBookTransfer::ParseLegacyRecords(const std::vector<std::uint8_t>& reply, const BookLayout& l,
                                             std::vector<BookRecord>& records)
{
    if (!IsSoundLayout(l) || l.getReplyHeaderSize < 0)
        return false;
    records.assign(static_cast<std::size_t>(l.totalEntries), {});
    const std::size_t size = 4 + static_cast<std::size_t>(l.nameSize + l.numberSize);
    std::size_t at = static_cast<std::size_t>(l.getReplyHeaderSize);
    for (int i = 0; i < l.totalEntries && at + size <= reply.size(); ++i, at += size) {
        int entry = (reply[at] << 8) | reply[at + 1];
        if (entry == 0 || entry > l.totalEntries)
            break;
        BookRecord& r = records[entry - 1];
        r.kind = reply[at + 2];
        r.faxJobLock = reply[at + 3];
        r.memberCount = 0;
        std::memcpy(r.name, &reply[at + 4], l.nameSize);
        std::memcpy(r.number, &reply[at + 4 + l.nameSize], l.numberSize);
    }
    return true;
}

// Reads the legacy books; a book that was not read keeps what it held.
bool AddressBookTransfer::DownloadCsv()
{
    DeviceData device;
    SelectedDevice(device);
    if (!LayoutFitsRecords())
        return false;
    bool result = false;
    if (device.isusb == 1) {
        BookUsbPort port(device);
        if (!port.open())
            return false;
        struct Book {
            const BookLayout& layout;
            std::vector<BookRecord>& table;
            std::uint8_t flag;
        } books[] = {{faxBook, faxRecords, 1}, {emailBook, emailRecords, 2}};
        std::uint8_t unread = 0;
        for (Book& b : books) {
            std::vector<BookRecord> fresh;
            if (b.layout.totalEntries <= 0)
                continue;
            if (!readBook(port, b.layout, fresh)) {
                unread |= b.flag;
                continue;
            }
            b.table = std::move(fresh);
            modifiedMask &= static_cast<std::uint8_t>(~b.flag);
            result = true;
        }
        // Half a book read: the book that was not read holds nothing that could pass for the
        // device's, and is never written.
        if (result) {
            unreadMask = unread;
            for (Book& b : books)
                if (unread & b.flag) {
                    b.table.assign(static_cast<std::size_t>(b.layout.totalEntries), {});
                    modifiedMask &= static_cast<std::uint8_t>(~b.flag);
                }
        }
    } else {
        const std::wstring path = downloadPath();
        if (!FileUtil::CreateParentFolder(path))
            return false;
        QVR::DeviceIO::HTTPClient client;
        client.Initialize(device.ipaddress);
        client.Connect();
        std::uint8_t* buffer = nullptr;
        std::uint32_t length = 0;
        result = client.DownloadFile(L"/phone_book.csv", &buffer, &length, true, path, 1) != 0;
        std::free(buffer);
        client.Disconnect();
        if (result) {
            unreadMask = 0;
            std::vector<BookRecord> kept = std::move(faxRecords);
            faxRecords.assign(static_cast<std::size_t>(std::max(0, faxBook.totalEntries)), {});
            if (ReadLegacyCsv(path)) {
                modifiedMask &= static_cast<std::uint8_t>(~1);
            } else {
                faxRecords = std::move(kept);
                result = false;
            }
        }
    }
    if (result)
        CountMemberships();
    return result;
}

// Writes the changed legacy books; true when every book asked for went to the device.
bool AddressBookTransfer::UploadCsv(std::uint8_t mask)
{
    DeviceData device;
    SelectedDevice(device);
    if (!LayoutFitsRecords())
        return false;
    if (device.isusb == 1) {
        BookUsbPort port(device);
        if (!port.open())
            return false;
        int asked = 0, sent = 0;
        mask &= static_cast<std::uint8_t>(~unreadMask);
        if ((mask & 1) && faxBook.totalEntries > 0) {
            ++asked;
            sent += writeBook(port, faxBook, faxRecords) ? 1 : 0;
        }
        if ((mask & 2) && emailBook.totalEntries > 0) {
            ++asked;
            sent += writeBook(port, emailBook, emailRecords) ? 1 : 0;
        }
        return asked > 0 && sent == asked;
    }
    std::string csv;
    AddressBookCsv::WriteLegacy(*this, csv);
    const std::string boundary = kBoundary;
    std::string body =
        "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"pb_csv_download\";" +
        " filename=\"c:\\temp\\phonebook.csv\"" + "\r\n" + "Content-Type: application/octet-stream\r\n\r\n" +
        csv + "\r\n--" + boundary + "--\r\n";
    QVR::DeviceIO::HTTPClient client;
    client.Initialize(device.ipaddress);
    client.Connect();
    std::string holder;
    bool result = client.PostAddressBookCsv("/FileDownload.cgi",
                                            "Content-Type: multipart/form-data; boundary=" + boundary, body,
                                            holder, 1) != 0;
    client.Disconnect();
    return result;
}
