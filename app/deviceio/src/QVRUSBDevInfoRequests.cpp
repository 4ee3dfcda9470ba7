// The vendor information reads of a USB device: status bytes, scan status, firmware version and
// the documents that arrive in 255-byte chunks.
#include "deviceio/QVRUSBDevInfo.h"

#include "deviceio/QVRDMDevPort.h"
#include "deviceio/UsbDeviceRecord.h"
#include "deviceio/UsbDeviceReplies.h"
#include "deviceio/UsbPrintPort.h"

#include "uimanager/IUIManagerServices.h"

#include "plat/text.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace QVR::DeviceIO {
namespace {

// The control code of a vendor read request.
constexpr DWORD kIoctlVendorGetCommand = 0x22003C;
// The reply buffer of one vendor read, and the bytes of a document chunk.
constexpr std::uint32_t kReplyBuffer = 255;

// Wakes the selected USB device when it sleeps.
void wakeDevice()
{
    IUIManagerServices::Instance()->WakeUpUSBDevice();
}

// The signed 32-bit big-endian document length in reply bytes 2 to 5; a negative one counts as 0.
std::int32_t documentLength(const std::uint8_t* reply)
{
    const auto n = static_cast<std::int32_t>(ChunkedDocumentLength(reply));
    return n < 0 ? 0 : n;
}

// An 8-bit text up to its first zero byte, from the system code page.
std::wstring textOf(const std::vector<char>& buffer)
{
    return plat::fromCodePage(std::string_view(buffer.data(), strnlen(buffer.data(), buffer.size())));
}

// Opens the file a document is copied to, when there is to be one; false when it cannot be opened.
bool openCopy(std::fstream& file, bool toFile, const std::wstring& filePath)
{
    if (!toFile)
        return true;
    file.open(plat::toUtf8(filePath), std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    return static_cast<bool>(file);
}

// Reads a document of n bytes in 255-byte chunks, numbered from 1 in request bytes 1 and 2, through
// exchange(reply) into the buffer and the copy file; sets the document text when every chunk came.
template <class Exchange>
bool readChunks(std::uint8_t (&request)[3], std::int32_t n, std::vector<char>& buffer, std::fstream& file,
                bool toFile, std::wstring& document, Exchange&& exchange)
{
    const VendorExchange ask = [&](const std::uint8_t(&chunk)[3], std::uint8_t* reply, std::uint32_t length) {
        std::memcpy(request, chunk, 3);
        std::vector<std::uint8_t> answer(length, 0);
        if (!exchange(answer))
            return false;
        std::memcpy(reply, answer.data(), length);
        return true;
    };
    if (!ReadDocumentChunks(request[0], static_cast<std::uint32_t>(n), ask,
                            reinterpret_cast<std::uint8_t*>(buffer.data()), toFile ? &file : nullptr))
        return false;
    document = textOf(buffer);
    if (toFile)
        file.close();
    return true;
}

} // namespace

// Asks vendor request 0x04 and reports whether answer byte 7 is 1.
bool QVRUSBDevInfo::ReadVendorFlag()
{
    wakeDevice();
    std::vector<std::uint8_t> answer(kReplyBuffer, 0);
    const std::uint8_t request[3] = {0x04, 0x00, 0x00};
    QVRDMDevPort* port = openPort();
    if (!port)
        return false;
    DWORD returned = 0;
    bool result = port->DeviceIOControl(kIoctlVendorGetCommand, request, 3, answer.data(), 8, &returned) &&
                  answer[7] == 1;
    port->releasePort();
    return result;
}

// The 8 status bytes through the status port on this object's own device.
bool QVRUSBDevInfo::ReadDeviceStatus(DeviceStatusBytes& statusBytes)
{
    wakeDevice();
    DeviceData record = usbDeviceRecord(getVendorId(), getProductId());
    std::vector<std::uint8_t> reply(kReplyBuffer, 0);
    statusBytes.fill(0);
    const std::uint8_t request[3] = {0x02, 0x00, 0x00};
    UsbPrintPort port;
    if (port.Open(record) != UsbPrintPort::kOk)
        return false;
    std::uint32_t returned = 0;
    if (port.VendorGet(request, 3, reply.data(), kReplyBuffer, &returned) != UsbPrintPort::kOk) {
        port.Close();
        return false;
    }
    std::memcpy(statusBytes.data(), reply.data(), statusBytes.size());
    port.Close();
    return true;
}

// The 8 scan-status bytes through a device-manager port.
bool QVRUSBDevInfo::ReadScanStatus(std::uint8_t statusBytes[8])
{
    if (!statusBytes)
        return false;
    wakeDevice();
    std::vector<std::uint8_t> reply(kReplyBuffer, 0);
    std::memset(statusBytes, 0, 8);
    const std::uint8_t request[3] = {0x1C, 0x00, 0x00};
    QVRDMDevPort* port = openPort();
    if (!port)
        return false;
    DWORD returned = 0;
    bool ok =
        port->DeviceIOControl(kIoctlVendorGetCommand, request, 3, reply.data(), kReplyBuffer, &returned);
    if (ok)
        std::memcpy(statusBytes, reply.data(), 8);
    port->releasePort();
    return ok;
}

// The firmware version: the reply text after its first "_", up to the first blank after it.
bool QVRUSBDevInfo::ReadFirmwareVersion(const std::wstring& identification, std::wstring& version)
{
    wakeDevice();
    if (identification.find(L"FWV") == std::wstring::npos)
        return false;
    std::vector<char> reply(64, '\0');
    const std::uint8_t request[3] = {0x56, 0x00, 0x00};
    QVRDMDevPort* port = openPort();
    if (!port)
        return false;
    DWORD returned = 0;
    if (!port->DeviceIOControl(kIoctlVendorGetCommand, request, 3, reply.data(), 64, &returned)) {
        port->releasePort();
        return false;
    }
    std::string part;
    if (FirmwareVersionOfReply(std::string_view(reply.data(), reply.size()), part))
        version = plat::fromCodePage(part);
    port->releasePort();
    return true;
}

// The status-monitor document in 255-byte chunks through the status port on this object's device.
bool QVRUSBDevInfo::ReadStatusDocument(std::wstring& document, bool toFile, const std::wstring& filePath)
{
    std::fstream file;
    if (!openCopy(file, toFile, filePath))
        return false;
    DeviceData record = usbDeviceRecord(getVendorId(), getProductId());
    UsbPrintPort port;
    // A port that does not open is a failed read, not an empty document.
    if (port.Open(record) != UsbPrintPort::kOk)
        return false;
    std::uint8_t head[8] = {};
    std::uint8_t request[3] = {0x0D, 0x00, 0x00};
    std::uint32_t returned = 0;
    if (port.VendorGet(request, 3, head, sizeof head, &returned) != UsbPrintPort::kOk)
        std::memset(head, 0, sizeof head);
    std::int32_t n = documentLength(head);
    if (n == 0) {
        port.Close();
        return true;
    }
    // The chunk numbers are 16 bits: a longer announced document cannot be read.
    if (n > kMaxStatusDocument) {
        port.Close();
        return false;
    }
    std::vector<char> buffer(std::size_t(n) + 1, '\0');
    bool ok = readChunks(request, n, buffer, file, toFile, document, [&](std::vector<std::uint8_t>& reply) {
        return port.VendorGet(request, 3, reply.data(), kReplyBuffer, &returned) == UsbPrintPort::kOk;
    });
    port.Close();
    return ok;
}

// The scan status document in 255-byte chunks through device-manager ports, cut to 51199 bytes.
bool QVRUSBDevInfo::ReadScanDocument(std::wstring& document, bool toFile, const std::wstring& filePath)
{
    std::fstream file;
    if (!openCopy(file, toFile, filePath))
        return false;
    wakeDevice();
    std::uint8_t head[8] = {};
    std::uint8_t request[3] = {0x1D, 0x00, 0x00};
    DWORD returned = 0;
    QVRDMDevPort* port = openPort();
    // A port that does not open is a failed read, not an empty document.
    if (!port)
        return false;
    if (!port->DeviceIOControl(kIoctlVendorGetCommand, request, 3, head, sizeof head, &returned))
        std::memset(head, 0, sizeof head);
    port->releasePort();
    std::int32_t n = std::min(documentLength(head), kMaxScanDocument);
    port = openPort();
    if (!port)
        return false;
    if (n == 0) {
        port->releasePort();
        return true;
    }
    std::vector<char> buffer(std::size_t(kMaxScanDocument) + 1, '\0');
    bool ok = readChunks(request, n, buffer, file, toFile, document, [&](std::vector<std::uint8_t>& reply) {
        return port->DeviceIOControl(kIoctlVendorGetCommand, request, 3, reply.data(), kReplyBuffer,
                                     &returned);
    });
    port->releasePort();
    return ok;
}

} // namespace QVR::DeviceIO
