// The framed exchanges of a USB device: documents (ESC $), settings (ESC #), the scan-to-PC
// registration (ESC 0x9A) and the commands (ESC 0x91) for the picture and job accounting.
#include "deviceio/QVRDevice.h"

#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "common/FunctionTrace.h"
#include "deviceio/UsbDeviceReplies.h"
#include "uimanager/IUIManagerServices.h"

#include "plat/clock.h"
#include "plat/text.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string.h>

namespace QVR::DeviceIO {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDocument = 0x24;
constexpr std::uint8_t kSettings = 0x23;
constexpr std::uint8_t kRegistration = 0x9A;
// Document selectors and operations.
constexpr std::uint8_t kCapability = 0xF4;
constexpr std::uint8_t kConfiguration = 0xF5;
constexpr std::uint8_t kSolution = 0xF6;
constexpr std::uint8_t kAskLength = 0x00;
constexpr std::uint8_t kAskData = 0x01;
constexpr std::uint8_t kWriteData = 0x02;
// The device record's state of a disconnected device.
constexpr std::uint32_t kDisconnected = 5;

// Appends a 32-bit big-endian number.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The 32-bit big-endian number at `at`.
std::uint32_t getU32(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return (std::uint32_t(in[at]) << 24) | (std::uint32_t(in[at + 1]) << 16) |
           (std::uint32_t(in[at + 2]) << 8) | in[at + 3];
}

// A document frame header.
std::vector<std::uint8_t> documentHeader(std::uint8_t selector, std::uint8_t operation, std::uint32_t length)
{
    std::vector<std::uint8_t> h{kEsc, kDocument, selector, operation, 0x00, 0x00};
    putU32(h, length);
    return h;
}

// The text's UTF-8 bytes.
std::vector<std::uint8_t> utf8Bytes(const std::wstring& text)
{
    std::string s = plat::toUtf8(text);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Text from UTF-8 bytes.
std::wstring fromUtf8Bytes(const std::vector<std::uint8_t>& bytes)
{
    return plat::fromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The copy of the configuration document: "QVR.xml" in the folder "QVR" of the suite's data folder.
std::filesystem::path cacheFile()
{
    std::wstring base = FileUtil::GetAllUsersFolder();
    if (base.empty())
        return {};
    return std::filesystem::path(plat::toUtf8(base)) / "QVR" / "QVR.xml";
}

// Writes the raw document to the cache file, creating its folder; false when it cannot be written.
bool writeCache(const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::path file = cacheFile();
    if (file.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Sleeps for a delay above 0.
void pause(std::uint32_t delayMs)
{
    if (delayMs > 0)
        plat::sleepMs(delayMs);
}

} // namespace

// Writes every byte of the frame.
bool QVRDevice::send(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t count = 0;
    return device_.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), count, true) ==
               VeltorFramework::Common::SDevice::kOk &&
           count == bytes.size();
}

// Reads exactly n bytes; a shorter reply is a failed read.
bool QVRDevice::receive(std::vector<std::uint8_t>& buffer, std::uint32_t n)
{
    buffer.assign(n, 0);
    std::uint32_t count = 0;
    return device_.read(buffer.data(), n, count, true) == VeltorFramework::Common::SDevice::kOk && count == n;
}

// Writes the frame, waits the delay, reads the n-byte reply and closes the device.
bool QVRDevice::sendAndReadReply(const std::vector<std::uint8_t>& frame, std::uint32_t delayMs,
                                 std::vector<std::uint8_t>& reply, std::uint32_t n)
{
    bool sent = send(frame);
    pause(delayMs);
    bool read = sent && receive(reply, n);
    Close();
    return read;
}

// Writes a document; true when the device accepts it (1B 24 and byte 9 not 0).
bool QVRDevice::setDocument(std::uint8_t selector, const wchar_t* trace, const std::wstring& document,
                            std::uint32_t delayMs)
{
    DeviceData current;
    IUIManagerServices::Instance()->GetCurrentDevice(current);
    if (current.status == kDisconnected)
        return false;
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, trace);
    std::vector<std::uint8_t> body = utf8Bytes(document);
    if (body.size() > kMaxDocumentLength)
        return false;
    if (!Open())
        return false;
    std::vector<std::uint8_t> frame =
        documentHeader(selector, kWriteData, static_cast<std::uint32_t>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
    std::vector<std::uint8_t> reply;
    return sendAndReadReply(frame, delayMs, reply, 10) && reply[0] == kEsc && reply[1] == kDocument &&
           reply[9] != 0;
}

// Writes the configuration document.
bool QVRDevice::SetQVRXML(const std::wstring& document, std::uint32_t length, std::uint32_t delayMs)
{
    return setDocument(kConfiguration, L"QVRDevice::SetQVRXML", document, delayMs);
}

// Writes the solution settings document.
bool QVRDevice::SetSolutionQVRXML(const std::wstring& document, std::uint32_t length, std::uint32_t delayMs)
{
    return setDocument(kSolution, L"QVRDevice::SetSolutionQVRXML", document, delayMs);
}

// Reads a document: its length, then exactly that many bytes.
bool QVRDevice::getDocument(std::uint8_t selector, const wchar_t* trace, std::wstring& document,
                            int& openFailed, bool utf8, bool cache)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, trace);
    if (!Open()) {
        openFailed = 1;
        return false;
    }
    if (selector == kCapability)
        SetCapabilityUsbTimeouts();
    else
        SetStatusUsbTimeouts();
    std::vector<std::uint8_t> head;
    if (!send(documentHeader(selector, kAskLength, 0)) || !receive(head, 10)) {
        Close();
        return false;
    }
    std::uint32_t n = getU32(head, 6);
    // The device announces the length: refuse what no document of this kind can be.
    if (n > kMaxDocumentLength) {
        Close();
        return false;
    }
    std::vector<std::uint8_t> data;
    if (!send(documentHeader(selector, kAskData, 0)) || !receive(data, n)) {
        Close();
        return false;
    }
    if (utf8)
        document = fromUtf8Bytes(data);
    else
        document =
            plat::fromCodePage(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    // Without the copy on disk the read fails; the device stays open until this object goes.
    if (cache && !writeCache(data))
        return false;
    Close();
    return true;
}

// Reads the configuration document and keeps a copy on disk.
bool QVRDevice::GetQVRXML(std::wstring& document, int& openFailed)
{
    return getDocument(kConfiguration, L"QVRDevice::GetQVRXML", document, openFailed, true, true);
}

// Reads the solution settings document and keeps a copy on disk.
bool QVRDevice::GetSolutionQVRXML(std::wstring& document, int& openFailed)
{
    return getDocument(kSolution, L"QVRDevice::GetSolutionQVRXML", document, openFailed, true, true);
}

// Reads the capability document (8-bit text); true only when the open-failure flag stays clear.
bool QVRDevice::GetCapablity(std::wstring& document, int& openFailed)
{
    bool read = getDocument(kCapability, L"QVRDevice::GetCapablity", document, openFailed, false, false);
    return read && openFailed == 0;
}

// Reads the device settings: "ALL?" for the length, then "DATA".
bool QVRDevice::GetDeviceSettings(std::wstring& settings, int& openFailed)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"QVRDevice::GetDeviceSettings");
    if (!Open()) {
        openFailed = 1;
        return false;
    }
    SetUsbTimeouts();
    const std::vector<std::uint8_t> all{kEsc, kSettings, 0, 0, 0, 4, 'A', 'L', 'L', '?'};
    const std::vector<std::uint8_t> data{kEsc, kSettings, 0, 0, 0, 4, 'D', 'A', 'T', 'A'};
    std::vector<std::uint8_t> head, body;
    if (!send(all) || !receive(head, 8)) {
        Close();
        return false;
    }
    std::uint32_t n = getU32(head, 2);
    if (n > kMaxDocumentLength || !send(data) || !receive(body, n)) {
        Close();
        return false;
    }
    settings = fromUtf8Bytes(body);
    Close();
    return true;
}

// Writes device settings; true when the device accepts them (1B 23 and byte 7 equal to 0).
bool QVRDevice::SetDeviceSettings(const std::wstring& settings, std::uint32_t length, std::uint32_t delayMs)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"QVRDevice::SetDeviceSettings");
    std::vector<std::uint8_t> body = utf8Bytes(settings);
    if (body.size() > kMaxDocumentLength)
        return false;
    if (!Open())
        return false;
    std::vector<std::uint8_t> frame{kEsc, kSettings};
    putU32(frame, static_cast<std::uint32_t>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
    std::vector<std::uint8_t> reply;
    return sendAndReadReply(frame, delayMs, reply, 8) && reply[0] == kEsc && reply[1] == kSettings &&
           reply[7] == 0;
}

// Registers a scan-to-PC user and reads the device's reply text.
bool QVRDevice::RegisterUserForScan2PC(const std::wstring& request, std::wstring& reply)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"QVRDevice::RegisterUserForScan2PC");
    std::vector<std::uint8_t> body = utf8Bytes(request);
    if (body.size() > kMaxDocumentLength)
        return false;
    if (!Open())
        return false;
    SetCapabilityUsbTimeouts();
    std::vector<std::uint8_t> frame{kEsc, kRegistration, 0x03, 0x01};
    putU32(frame, static_cast<std::uint32_t>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
    std::vector<std::uint8_t> head, text;
    if (!send(frame) || !receive(head, 8) || head[0] != kEsc || head[1] != kRegistration) {
        Close();
        return false;
    }
    std::uint32_t n = getU32(head, 4);
    if (n > kMaxDocumentLength || !receive(text, n)) {
        Close();
        return false;
    }
    reply = fromUtf8Bytes(text);
    Close();
    return true;
}

// Fetches the device picture into the file; true when the file holds a picture.
bool QVRDevice::GetPrintImage(const std::wstring& filePath)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"QVRDevice::GetPrintImage");
    if (!Open())
        return false;
    SetMemoryUsbTimeouts();
    std::vector<std::uint8_t> head, picture;
    if (!send(CommandFrame(3, 0)) || !receive(head, 16)) {
        Close();
        return false;
    }
    std::uint32_t n = getU32(head, 12);
    if (n > kMaxPictureLength || !receive(picture, n)) {
        Close();
        return false;
    }
    bool result = false;
    {
        std::ofstream out(std::filesystem::path(plat::toUtf8(filePath)), std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(picture.data()),
                      static_cast<std::streamsize>(picture.size()));
            out.close();
            result = out && FileUtil::LoadPicture(filePath) == 0;
        }
    }
    Close();
    return result;
}

// Copies six bytes, one per value.
void QVRDevice::ExtractValCheckStruct(const std::uint8_t* source, std::uint32_t (&values)[6])
{
    if (!source)
        return;
    for (int i = 0; i < 6; ++i)
        values[i] = source[i];
}

// Asks the device about a job-accounting user: the 193-byte login request with the user id and
// password, then the reply header and body.
HRESULT QVRDevice::GetJobAccountingInfo(const char* userId, const char* password, const std::wstring& unused1,
                                        const std::wstring& unused2, std::uint32_t& status)
{
    if (!userId || !password)
        return E_FAIL;
    if (!Open())
        return E_FAIL;
    std::vector<std::uint8_t> frame = CommandFrame(4, 177);
    frame.resize(193, 0);
    // 32 bytes of each buffer; a shorter text ends at its terminator and the rest stays zero.
    std::memcpy(frame.data() + 16, userId, strnlen(userId, 32));
    std::memcpy(frame.data() + 48, password, strnlen(password, 32));
    bool sent = send(frame);
    // The frame carries the password: clear it before it is freed.
    explicit_bzero(frame.data(), frame.size());
    if (!sent) {
        status = 5;
        Close();
        return E_FAIL;
    }
    std::vector<std::uint8_t> head, body;
    if (!receive(head, 16)) {
        Close();
        return E_FAIL;
    }
    std::uint32_t n = getU32(head, 12);
    if (n > kMaxJobAccountingBody || n < 2 || !receive(body, n) || body[0] != 0xFF) {
        Close();
        return E_FAIL;
    }
    if (body[1] != 0xF1 && body[1] != 0xF6) {
        status = body[1];
        Close();
        return E_FAIL;
    }
    // A success reply too short to hold the entries and groups is not read past its end.
    if (n < kJobAccountingBody) {
        Close();
        return E_FAIL;
    }
    for (std::uint32_t i = 0; i < 8; ++i)
        jobAccountingTable_[i] = {getU32(body, 4 + 8 * i), getU32(body, 8 + 8 * i)};
    ExtractValCheckStruct(body.data() + 68, jobAccountingGroup1_);
    ExtractValCheckStruct(body.data() + 74, jobAccountingGroup2_);
    Close();
    return S_OK;
}

} // namespace QVR::DeviceIO
