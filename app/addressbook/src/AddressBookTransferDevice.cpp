// Moving the user-based book between the device and the book: record packets over TCP port 9403
// or the USB port, and the choice of transport for every kind of book.
#include "BookUsbPort.h"
#include "addressbook/AddressBookTransfer.h"

#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/ILogger.h"
#include "common/LogComponent.h"
#include "deviceio/QVRDMDevPort.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "deviceio/TCPClient.h"
#include "plat/clock.h"

#include <cstring>
#include <memory>

namespace {

constexpr std::uint16_t kBookPort = 9403;
constexpr std::uint32_t kRequestTimeoutMs = 1000;
constexpr std::uint64_t kReplyPauseMs = 1000;
constexpr int kReadChunk = 4096;
constexpr int kWriteChunk = 1460;
constexpr std::uint32_t kWriteChunkTimeoutMs = 3000;
constexpr std::uint64_t kWritePauseMs = 2000;
constexpr std::uint32_t kStatusTimeoutMs = 5000;
// The largest reply or packet a layout may ask for.
constexpr std::int32_t kMaxBuffer = 64 * 1024 * 1024;

// A big-endian 32-bit number.
std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Logs one line of the transfer.
void logLine(const std::wstring& line)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"AddressBookTransfer");
    trace.Log(line);
}

// Whether two tables hold the same entries: kind, name, number and e-mail (a fax job's lock is the
// device's own).
template <class Record> bool sameEntries(const std::vector<Record>& a, const std::vector<Record>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || std::memcmp(a[i].name, b[i].name, sizeof a[i].name) != 0 ||
            std::memcmp(a[i].number, b[i].number, sizeof a[i].number) != 0)
            return false;
        if constexpr (requires { a[i].email; })
            if (std::memcmp(a[i].email, b[i].email, sizeof a[i].email) != 0)
                return false;
    }
    return true;
}

} // namespace

// Reads the books from the device; the records read are the selected device's.
bool AddressBookTransfer::Read()
{
    if (!(bookKind == 1 ? ReadData() : DownloadCsv()))
        return false;
    KeepAsDevice();
    return true;
}

// Writes the books to the device they were read from; what went is then the device's.
bool AddressBookTransfer::Write()
{
    if (!ReadFromSelected())
        return false;
    if (!(bookKind == 1 ? SetUserAddressData() : UploadCsv(modifiedMask)))
        return false;
    KeepAsDevice();
    return true;
}

// Reads a copy from the device and compares its changed books with the records last read or written.
AddressBookTransfer::DeviceState AddressBookTransfer::CheckDevice() const
{
    if (!ReadFromSelected())
        return DeviceState::unreadable;
    if (replacesDevice)
        return DeviceState::same;
    AddressBookTransfer probe(*this);
    probe.faxRecords = faxAtDevice;
    probe.emailRecords = emailAtDevice;
    if (!(bookKind == 1 ? probe.ReadData() : probe.DownloadCsv()))
        return DeviceState::unreadable;
    const bool same = bookKind == 1 ? sameEntries(probe.userRecords, userAtDevice)
                                    : sameEntries(probe.faxRecords, faxAtDevice) &&
                                          sameEntries(probe.emailRecords, emailAtDevice);
    return same ? DeviceState::same : DeviceState::changed;
}

// The device's records back, nothing modified.
void AddressBookTransfer::DiscardEdits()
{
    faxRecords = faxAtDevice;
    emailRecords = emailAtDevice;
    userRecords = userAtDevice;
    modifiedMask = 0;
    CountMemberships();
}

// Whether the view's legacy book was left unread.
bool AddressBookTransfer::IsUnread(const std::wstring& viewType) const
{
    return bookKind == 0 && (((unreadMask & 1) && viewType.find(L"fax") != std::wstring::npos) ||
                             ((unreadMask & 2) && viewType.find(L"email") != std::wstring::npos));
}

// No records, no device.
void AddressBookTransfer::Forget()
{
    readFrom.clear();
    unreadMask = 0;
    replacesDevice = false;
    faxRecords.clear();
    emailRecords.clear();
    userRecords.clear();
    faxAtDevice.clear();
    emailAtDevice.clear();
    userAtDevice.clear();
    modifiedMask = 0;
}

// Whether the records' device is the selected one.
bool AddressBookTransfer::ReadFromSelected() const
{
    return !readFrom.empty() && readFrom == SelectedKey();
}

// The selected device becomes the records' own; they replace its book at the next write.
void AddressBookTransfer::TieToSelected()
{
    readFrom = SelectedKey();
    replacesDevice = true;
}

// The device list's entry and the address (network) or port and ids (USB).
std::wstring AddressBookTransfer::DeviceKey(const DeviceData& d)
{
    if (d.uniqueid < 1)
        return L"";
    std::wstring key = std::to_wstring(d.uniqueid) + L"|";
    if (d.isusb == 1)
        return key + L"usb|" + d.portname + L"|" + std::to_wstring(d.vendorid) + L":" +
               std::to_wstring(d.productid) + L"|" + d.serialnumber;
    return key + L"net|" + d.ipaddress;
}

// The selected device's key.
std::wstring AddressBookTransfer::SelectedKey() const
{
    DeviceData device;
    return SelectedDevice(device) ? DeviceKey(device) : L"";
}

// The records are now the selected device's.
void AddressBookTransfer::KeepAsDevice()
{
    readFrom = SelectedKey();
    replacesDevice = false;
    faxAtDevice = faxRecords;
    emailAtDevice = emailRecords;
    userAtDevice = userRecords;
}

// Reads up to `length` bytes, calling the client while bytes come. The count read.
int AddressBookTransfer::ReadExactly(TCPClient& client, std::uint8_t* buffer, int length, int timeout)
{
    int done = 0;
    while (done < length) {
        std::uint32_t n = client.ReadData(buffer + done, static_cast<std::uint32_t>(length - done),
                                          static_cast<std::uint32_t>(timeout));
        if (n == 0)
            break;
        done += static_cast<int>(std::min<std::uint32_t>(n, static_cast<std::uint32_t>(length - done)));
    }
    return done;
}

// The record stream from the reply header on, up to `end`, into the records its entry numbers name.
void AddressBookTransfer::ParseUserRecords(const std::vector<std::uint8_t>& reply, std::size_t end,
                                           std::vector<UserBookRecord>& records) const
{
    const UserBookLayout& l = userBook;
    if (!IsSoundLayout(l))
        return;
    const std::size_t size = 4 + static_cast<std::size_t>(l.nameSize + l.numberSize + l.emailSize);
    std::size_t at = static_cast<std::size_t>(l.getReplyHeaderSize);
    end = std::min(end, reply.size());
    for (int i = 0; i < l.totalEntries && at + size <= end; ++i, at += size) {
        int index = ((reply[at] << 8) | reply[at + 1]) - 1;
        if (index < 0 || index >= l.totalEntries || index >= static_cast<int>(records.size()))
            break;
        UserBookRecord& r = records[index];
        r = {};
        r.kind = reply[at + 2];
        r.faxJobLock = reply[at + 3];
        std::memcpy(r.name, &reply[at + 4], l.nameSize);
        std::memcpy(r.number, &reply[at + 4 + l.nameSize], l.numberSize);
        std::memcpy(r.email, &reply[at + 4 + l.nameSize + l.numberSize], l.emailSize);
    }
}

// Reads every record of the user-based book; the book changes only when the whole reply came.
bool AddressBookTransfer::ReadData()
{
    DeviceData device;
    SelectedDevice(device);
    const UserBookLayout& l = userBook;
    if (l.totalEntries <= 0 || !LayoutFitsRecords() || l.getReplyHeaderSize < 0 ||
        l.getReplySize < l.getReplyHeaderSize || l.getReplySize > kMaxBuffer ||
        l.getRequestLength != static_cast<std::int32_t>(l.getRequest.size()))
        return false;
    std::vector<std::uint8_t> reply(static_cast<std::size_t>(l.getReplySize), 0);
    std::uint8_t header[16];
    std::size_t end = 0;
    bool ok = false;
    if (device.isusb == 1) {
        BookUsbPort port(device);
        if (!port.open())
            return false;
        if (port.write(l.getRequest.data(), l.getRequestLength, kRequestTimeoutMs, 1) ==
            static_cast<std::uint32_t>(l.getRequestLength)) {
            plat::sleepMs(kReplyPauseMs);
            if (port.read(header, 16, l.getTimeout) == 16) {
                std::uint32_t length = be32(header + 12);
                if (length <= static_cast<std::uint32_t>(l.getReplySize - l.getReplyHeaderSize)) {
                    ok = port.read(reply.data() + l.getReplyHeaderSize, length, l.getTimeout) == length;
                    end = l.getReplyHeaderSize + length;
                }
            }
        }
    } else {
        TCPClient client;
        client.Initialize(device.ipaddress, kBookPort);
        if (!client.Open())
            return false;
        if (client.WriteData(l.getRequest.data(), l.getRequestLength, kRequestTimeoutMs) ==
            static_cast<std::uint32_t>(l.getRequestLength)) {
            plat::sleepMs(kReplyPauseMs);
            if (ReadExactly(client, header, 16, l.getTimeout) == 16) {
                std::uint32_t length = be32(header + 12);
                logLine(L"Read Data length= " + std::to_wstring(length));
                if (std::uint64_t(l.getReplyHeaderSize) + length == std::uint64_t(l.getReplySize)) {
                    int total = 0;
                    ok = true;
                    for (std::uint32_t at = 0; at < length && ok;) {
                        int chunk = static_cast<int>(std::min<std::uint32_t>(kReadChunk, length - at));
                        int got = ReadExactly(client, reply.data() + l.getReplyHeaderSize + at, chunk,
                                              l.getTimeout);
                        logLine(L"Read Data chunk= " + std::to_wstring(got));
                        total += got;
                        at += static_cast<std::uint32_t>(got);
                        ok = got == chunk;
                    }
                    logLine(L"Read Data = " + std::to_wstring(total));
                    end = static_cast<std::size_t>(l.getReplySize);
                }
            }
        }
        client.Close();
    }
    if (!ok)
        return false;
    std::vector<UserBookRecord> records(static_cast<std::size_t>(l.totalEntries));
    ParseUserRecords(reply, end, records);
    userRecords = std::move(records);
    modifiedMask = 0;
    CountMemberships();
    return true;
}

// The write packet: the header, then every record; empty when the packet cannot hold them all.
std::vector<std::uint8_t> AddressBookTransfer::BuildUserPacket() const
{
    const UserBookLayout& l = userBook;
    const std::int64_t size = 4 + l.nameSize + l.numberSize + l.emailSize;
    if (l.setPacketSize <= 0 || l.setPacketSize > kMaxBuffer || l.setHeaderLength < 0 ||
        l.setHeaderLength != static_cast<std::int32_t>(l.setHeader.size()) ||
        l.setHeaderLength + size * l.totalEntries > l.setPacketSize ||
        static_cast<int>(userRecords.size()) < l.totalEntries)
        return {};
    std::vector<std::uint8_t> packet(static_cast<std::size_t>(l.setPacketSize), 0);
    std::memcpy(packet.data(), l.setHeader.data(), l.setHeader.size());
    std::size_t at = l.setHeader.size();
    for (int i = 0; i < l.totalEntries; ++i) {
        const UserBookRecord& r = userRecords[i];
        packet[at] = static_cast<std::uint8_t>((i + 1) >> 8);
        packet[at + 1] = static_cast<std::uint8_t>((i + 1) & 0xFF);
        packet[at + 2] = r.kind;
        packet[at + 3] = r.faxJobLock;
        std::memcpy(&packet[at + 4], r.name, l.nameSize);
        std::memcpy(&packet[at + 4 + l.nameSize], r.number, l.numberSize);
        std::memcpy(&packet[at + 4 + l.nameSize + l.numberSize], r.email, l.emailSize);
        at += static_cast<std::size_t>(size);
    }
    return packet;
}

// Writes every record of the user-based book; true when the device answers status 0.
bool AddressBookTransfer::SetUserAddressData()
{
    DeviceData device;
    SelectedDevice(device);
    const UserBookLayout& l = userBook;
    if (l.totalEntries <= 0 || !LayoutFitsRecords() || l.setReplySize < 4 || l.setReplySize > kMaxBuffer)
        return false;
    std::vector<std::uint8_t> packet = BuildUserPacket();
    if (packet.empty())
        return false;
    const std::uint32_t length = static_cast<std::uint32_t>(packet.size());
    std::vector<std::uint8_t> reply(static_cast<std::size_t>(l.setReplySize), 0);
    const std::uint32_t first = static_cast<std::uint32_t>(l.setReplySize - 4);
    bool ok = false;
    if (device.isusb == 1) {
        BookUsbPort port(device);
        port.closeBeforeRelease();
        if (port.open()) {
            logLine(L"SetUserAddressData");
            if (port.write(packet.data(), length, kRequestTimeoutMs, 3) == length) {
                plat::sleepMs(kWritePauseMs);
                ok = port.read(reply.data(), first, l.setTimeout) == first &&
                     port.read(reply.data() + first, 4, kStatusTimeoutMs) == 4 &&
                     be32(reply.data() + first) == 0;
            }
        }
        logLine(L"Port released");
        return ok;
    }
    TCPClient client;
    client.Initialize(device.ipaddress, kBookPort);
    if (!client.Open())
        return false;
    std::uint32_t at = 0;
    bool whole = true;
    while (at < length && whole) {
        std::uint32_t chunk = std::min<std::uint32_t>(kWriteChunk, length - at);
        std::uint32_t n = client.WriteData(packet.data() + at, chunk, kWriteChunkTimeoutMs);
        at += std::min(n, chunk);
        whole = n == chunk;
    }
    logLine(L"Write Data = " + std::to_wstring(at));
    if (whole) {
        plat::sleepMs(kWritePauseMs);
        ok = static_cast<std::uint32_t>(ReadExactly(client, reply.data(), first, l.setTimeout)) == first &&
             ReadExactly(client, reply.data() + first, 4, kStatusTimeoutMs) == 4 &&
             be32(reply.data() + first) == 0;
    }
    client.Close();
    return ok;
}
