#include "statusmon/USBPrinterPort.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "UserLog.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "statusmon/FetchFolder.h"

namespace {

// The paper-size names of trays 1 to 3; trays 4 and 5 differ in three names.
std::map<std::uint8_t, std::wstring> paperSizes(bool lowerTrays)
{
    std::map<std::uint8_t, std::wstring> m = {{0, L"Letter"},
                                              {1, L"Legal"},
                                              {2, L"Executive"},
                                              {3, L"Statement"},
                                              {4, L"US Folio"},
                                              {5, L"US post"},
                                              {6, L"Index Card"},
                                              {7, L"No 10 Env."},
                                              {8, L"Monarch Env."},
                                              {9, L"Custom"},
                                              {10, L"A4"},
                                              {11, L"A5"},
                                              {12, L"A6"},
                                              {13, L"ISO B5"},
                                              {14, L"JIS B5"},
                                              {15, L"DL Env."},
                                              {16, L"C5 Env."},
                                              {17, L"C6 Env."},
                                              {18, L"Postcard 4x6"},
                                              {19, L"Ledger"},
                                              {20, L"A3"},
                                              {21, L"JIS B4"},
                                              {22, L"Jpost"},
                                              {23, L"Jpostd"},
                                              {24, L"Letter R"},
                                              {25, L"A4 R"},
                                              {26, L"JIS B5 R"},
                                              {27, L"A5 R"},
                                              {28, L"Executive R"},
                                              {29, L"State R"},
                                              {30, L"SRA3"},
                                              {31, L"B5 Env."},
                                              {32, L"Oficio"},
                                              {33, L"Odd"},
                                              {34, L"6 3/4 Env."},
                                              {35, L"No.9 Env."},
                                              {36, L"B6"},
                                              {37, L"HAGAKI"},
                                              {38, L"A6 R"},
                                              {39, L"POST 4x6"},
                                              {40, L"JPOST R"},
                                              {41, L"Postcard 4x6"},
                                              {128, L"Not Available"},
                                              {255, L"Not Installed"}};
    if (lowerTrays) {
        m[18] = L"PostCard 4x6";
        m[35] = L"No. 9 Env.";
        m[41] = L"Postcard 4X6";
    }
    return m;
}

// A big-endian 16-bit number of the reply.
std::int32_t be16(const std::string& s, std::size_t at)
{
    return (static_cast<std::uint8_t>(s[at]) << 8) | static_cast<std::uint8_t>(s[at + 1]);
}

// A big-endian 32-bit number of the reply.
std::uint32_t be32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
    return v;
}

// A text of at most 63 characters.
std::wstring trayText(const std::wstring& text)
{
    return text.substr(0, PaperTrayInfo::kTextLength);
}

} // namespace

USBPrinterPort::USBPrinterPort(const std::wstring& portName, const std::wstring& printerName,
                               const std::wstring& modelName)
    : PrinterPort(portName, printerName, modelName)
{
}

bool USBPrinterPort::request(std::uint8_t code, std::uint8_t high, std::uint8_t low, std::size_t length,
                             std::string& reply)
{
    return UsbVendorGet(m_hControlPort.get(), code, high, low, length, reply);
}

// The port's device; the identification must hold the model text.
USBHandle USBPrinterPort::GetUSBHandle(const std::wstring& model, const std::wstring& portName, int& code)
{
    code = kUsbOpenFailed;
    std::wstring id;
    USBHandle device = OpenUsbPortWithId(portName, id);
    if (!device)
        return nullptr;
    if (!ContainsText(model, id)) {
        SMLOG(L"Device ID is not include DeviceID : %ls", id.c_str());
        code = kUsbOpenModel;
        return nullptr;
    }
    SMLOG(L"Success get DeviceID= %ls", id.c_str());
    if (!id.empty() && id.size() <= 255)
        m_szUSBDeviceId = id;
    code = kUsbOpenControl;
    return device;
}

// Opens the port's device as the control port.
int USBPrinterPort::ResolveControlPort()
{
    if (m_hControlPort) {
        SMLOG(L"ResolveControlPort(), Close the opened handle");
        m_hControlPort.reset();
    }
    SMLOG(L"IN USBPrinterPort::ResolveControlPort()");
    int code = kUsbOpenFailed;
    m_hControlPort = GetUSBHandle(L"", m_szPortName, code);
    SMLOG(code == kUsbOpenControl ? L"OUT USBPrinterPort::ResolveControlPort()"
                                  : L"Error in GetUSBHandle(), USBPrinterPort::GetUSBHandle()");
    return code;
}

// The control port, tried twice 500 ms apart; the first failure's pattern when neither opens.
int USBPrinterPort::CheckResolveControlPort()
{
    const int first = ResolveControlPort();
    if (first == kUsbOpenControl)
        return 1;
    plat::sleepMs(500);
    if (ResolveControlPort() == kUsbOpenControl)
        return 1;
    SetCommunicationError(first);
    return 0;
}

// Status request 02: the 8 status bytes.
int USBPrinterPort::GetStatus()
{
    std::memset(m_byStatus, 0, sizeof m_byStatus);
    std::string reply;
    if (!request(0x02, 0, 0, m_nReplySize, reply)) {
        SMLOG(L"[IO Module] DeviceIoControl error %d\n", 0);
        SetCommunicationError(40);
        return 0;
    }
    m_bStatusShort = reply.size() < 8;
    reply.resize(std::max<std::size_t>(reply.size(), 8), '\0');
    std::memcpy(m_byStatus, reply.data(), 8);
    return 1;
}

// Job table request 05: 15 records of 5 bytes.
int USBPrinterPort::GetJobTable()
{
    std::memset(m_byJobData, 0, sizeof m_byJobData);
    SMLOG(L"IO Manager set size of job information to %d", m_nReplySize);
    std::string reply;
    if (!request(0x05, 0, 0, m_nReplySize, reply)) {
        SMLOG(L"[IO Module] DeviceIoControl error %d\n", 0);
        return 0;
    }
    SMLOG(L"[IO Module] JobDataReceived : %d bytes", static_cast<int>(reply.size()));
    std::memcpy(m_byJobData, reply.data(), std::min(reply.size(), sizeof m_byJobData));
    ConvertByteToJob();
    return 1;
}

// Fifteen records of a big-endian job identifier and a status byte.
void USBPrinterPort::ConvertByteToJob()
{
    SMLOG(L"IN USBPrinterPort::ConvertByteToJob()");
    m_stJobTable.fill(JobEntry{});
    for (int i = 0; i < kJobCount; ++i) {
        const std::uint8_t* r = m_byJobData + 5 * i;
        m_stJobTable[i].nJobID = static_cast<std::int32_t>(
            (std::uint32_t(r[0]) << 24) | (std::uint32_t(r[1]) << 16) | (std::uint32_t(r[2]) << 8) | r[3]);
        m_stJobTable[i].byStatus = r[4];
        RegisterJob(m_stJobTable[i].nJobID);
    }
    SMLOG(L"OUT USBPrinterPort::ConvertByteToJob()");
}

// The announced length, then blocks 1, 2, ... of 255 bytes into "received.xml".
int USBPrinterPort::GetXmlFile()
{
    m_szXmlFileName = L"received.xml";
    const std::filesystem::path folder = FetchFolder();
    if (folder.empty())
        return 0;
    const std::filesystem::path file = folder / "received.xml";
    m_szXmlFilePath = plat::fromUtf8(file.string());
    SMLOG(L"Enter GetXML\n");
    std::string header;
    if (!request(0x0D, 0, 0, 8, header)) {
        SMLOG(L"DeviceIoControl error %d\n", 0);
        return 0;
    }
    header.resize(std::max<std::size_t>(header.size(), 8), '\0');
    std::int32_t length = static_cast<std::int32_t>(be32(header, 2));
    if (length < 0)
        length = 0;
    SMLOG(L"Whole Size = %d", length);
    if (length > kMaxDocumentLength) {
        SMLOG(L"the announced document length is refused");
        return 0;
    }
    // The blocks go to a file beside it, which replaces the document only when every block came.
    std::filesystem::path part = file;
    part += ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) {
        SMLOG(L"CreateFile() is failed, GetLastError() = %d", errno);
        return 0;
    }
    bool whole = true;
    for (std::int32_t i = 0; whole && i <= length / 255; ++i) {
        std::string block;
        const auto n = static_cast<std::uint16_t>(i + 1);
        if (!request(0x0D, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), 255, block)) {
            SMLOG(L"DeviceIoControl error %d\n", 0);
            whole = false;
            break;
        }
        SMLOG(L"%d Block OK(%d)\n", i, i < length / 255 ? 255 : length % 255);
        whole = std::fwrite(block.data(), 1, block.size(), out) == block.size();
    }
    whole = std::fclose(out) == 0 && whole;
    std::error_code ec;
    if (whole)
        std::filesystem::rename(part, file, ec);
    if (!whole || ec) {
        std::filesystem::remove(part, ec);
        return 0;
    }
    return 1;
}

// Service tag request 03 (7 characters at most).
int USBPrinterPort::GetServiceTag(std::wstring& tag)
{
    m_szUSBServiceTag.clear();
    std::string reply;
    if (!request(0x03, 0, 0, m_nReplySize, reply)) {
        SMLOG(L"[IO Module] DeviceIoControl error %d\n", 0);
        return 0;
    }
    std::string text = reply.substr(0, 8);
    text = text.substr(0, text.find('\0'));
    m_szUSBServiceTag = plat::fromCodePage(text).substr(0, 7);
    tag = m_szUSBServiceTag;
    SMLOG(L"ServiceTag from USB is %ls", m_szUSBServiceTag.c_str());
    return 1;
}

// Groups of capacity and level: the first tray, the last, then the others in order.
int USBPrinterPort::GetTrayCapacityNLevel(int trayCount)
{
    std::string reply;
    if (!request(0x0A, 0x00, 0x05, 255, reply)) {
        SMLOG(L"[USBPrinterPort::GetTrayCapacityNLevel()] DeviceIoControl error %d\n", 0);
        SetCommunicationError(40);
        return 0;
    }
    if (reply.compare(0, 7, "NOTSPPR") == 0 || trayCount < 1 || trayCount > kTrays)
        return 1;
    reply.resize(std::max<std::size_t>(reply.size(), 4 * kTrays), '\0');
    for (int g = 0; g < trayCount; ++g) {
        const int tray = g == 0 ? 0 : g == 1 ? trayCount - 1 : g - 1;
        m_stTrays[tray].capacity = be16(reply, 4 * g);
        m_stTrays[tray].level = be16(reply, 4 * g + 2);
    }
    return 1;
}

// The pairs' size names into the trays; "Not Installed" leaves a tray as it was.
int USBPrinterPort::traySizes(std::uint8_t low, const std::map<std::uint8_t, std::wstring>& names, int pairs,
                              const int* trays, const wchar_t* const* trayNames, const wchar_t* failure)
{
    std::string reply;
    if (!request(0x0A, 0x00, low, 8, reply)) {
        SMLOG(failure, 0);
        SetCommunicationError(40);
        return 0;
    }
    reply.resize(std::max<std::size_t>(reply.size(), 8), '\0');
    const bool notSupported =
        low == 0 ? reply.compare(0, 8, "NOTSPPRT") == 0 : reply.compare(0, 7, "NOTSPPR") == 0;
    if (notSupported)
        return 1;
    for (int p = 0; p < pairs; ++p) {
        const auto found = names.find(static_cast<std::uint8_t>(reply[2 * p]));
        const std::wstring name = found == names.end() ? L"Not Available" : found->second;
        if (name == L"Not Installed")
            continue;
        m_stTrays[trays[p]].paperSize = name;
        m_stTrays[trays[p]].trayName = trayNames[p];
    }
    return 1;
}

// Paper sizes of trays 1 to 3.
int USBPrinterPort::GetTraySizeNType1To3()
{
    m_mapPaperSize13 = paperSizes(false);
    static const int trays[] = {0, 1, 2};
    static const wchar_t* const names[] = {L"Tray 1", L"MP Tray", L"Tray 2"};
    return traySizes(0x00, m_mapPaperSize13, 3, trays, names,
                     L"[USBPrinterPort::GetTraySizeNType1To3()] DeviceIoControl error %d\n");
}

// Paper sizes of trays 4 and 5.
int USBPrinterPort::GetTraySizeNType4To5()
{
    m_mapPaperSize45 = paperSizes(true);
    static const int trays[] = {3, 4};
    static const wchar_t* const names[] = {L"Tray 3", L"Tray 4"};
    return traySizes(0x01, m_mapPaperSize45, 2, trays, names,
                     L"[USBPrinterPort::GetTraySizeNType4To5()] DeviceIoControl error %d\n");
}

// The raw 8 bytes of one part of the size request.
int USBPrinterPort::GetTraySizeNTypeData(std::uint8_t* bytes, int part)
{
    if (!bytes) {
        SMLOG(L"Input buffer pStatusData is NULL!");
        return 0;
    }
    std::memset(bytes, 0, 8);
    std::string reply;
    if (!request(0x0A, 0x00, part == 1 ? 0x00 : 0x01, 8, reply)) {
        SMLOG(L"[USBPrinterPort::GetTraySizeNType1To3()] DeviceIoControl error %d\n", 0);
        SetCommunicationError(40);
        return 0;
    }
    std::memcpy(bytes, reply.data(), std::min<std::size_t>(reply.size(), 8));
    return 1;
}

// A tray's paper size; an empty text changes nothing.
void USBPrinterPort::SetTrayPaperSize(int tray, const std::wstring& text)
{
    if (!text.empty() && tray >= 0 && tray < kTrays)
        m_stTrays[tray].paperSize = trayText(text);
}

// A tray's name; an empty text changes nothing.
void USBPrinterPort::SetTrayName(int tray, const std::wstring& text)
{
    if (!text.empty() && tray >= 0 && tray < kTrays)
        m_stTrays[tray].trayName = trayText(text);
}

// Only a device whose identification has "EXT" and whose capability names "AMPV" or "ALL".
int USBPrinterPort::GetSerialNumberAsExtention(std::wstring& serial)
{
    if (m_szUSBDeviceId.empty()) {
        SMLOG(L"Failed to get device id in BOOL USBPrinterPort::GetSerialNumberAsExtention(CString& "
              L"strSerialNumber).");
        return 0;
    }
    if (!ContainsText(L"EXT", m_szUSBDeviceId))
        return 0;
    SMLOG(L"EXT string is found in DeviceID = %ls", m_szUSBDeviceId.c_str());
    std::string capability;
    if (!request(0xE0, 0x01, 0x00, 255, capability)) {
        SMLOG(L"\nDeviceIoControl error %d\n", 0);
        return 0;
    }
    capability = capability.substr(0, capability.find('\0'));
    if (capability.find("AMPV") == std::string::npos && capability.find("ALL") == std::string::npos)
        return 0;
    std::string reply;
    if (!request(0x49, 0x00, 0x01, m_nReplySize, reply)) {
        SMLOG(L"[IO Module] DeviceIoControl error %d\n", 0);
        SetCommunicationError(40);
        return 0;
    }
    serial = plat::fromCodePage(reply.substr(0, reply.find('\0')));
    return 1;
}
