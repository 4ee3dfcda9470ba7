#include <cstring>
#include <memory>
#include <optional>

#include "DevIOTrace.h"
#include "DeviceIO/USBAlDeviceIO.h"
#include "JobTableRecords.h"
#include "deviceio/UsbDeviceReplies.h"
#include "plat/replacefile.h"
#include "plat/text.h"

namespace Alert::DevIO {

namespace {

// The picture's reply header and the blocks it is read in.
constexpr DWORD kPictureHeader = 16;
constexpr DWORD kPictureBlock = 512;
// The job table's reply.
constexpr DWORD kJobTableReply = 255;

// The 32-bit big-endian number at p.
std::uint32_t bigEndian(const BYTE* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

} // namespace

// Vendor command 02 00 00.
long USBAlDeviceIO2::GetDevStatus(BYTE* status, DWORD length)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO2::GetDevStatus");
    (void)length;
    BYTE reply[8] = {};
    DWORD got = 0;
    if (!Vendor(0x02, 0, 0, reply, sizeof reply, got))
        return kDevIOFailed;
    std::memcpy(status, reply, sizeof reply);
    return 0;
}

// The size, the buffer, the file's replacement, then the chunks; the file takes the document only
// when every chunk came, so a device gone mid-read leaves the old document in place.
long USBAlDeviceIO2::GetSMXML(BYTE*& buffer, DWORD& length, int saveToFile, std::wstring filePath)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO2::GetSMXML");
    BYTE head[8] = {};
    DWORD got = 0;
    if (!Vendor(0x0D, 0, 0, head, sizeof head, got))
        return kDevIOFailed;
    const std::uint32_t size = QVR::DeviceIO::ChunkedDocumentLength(head);
    if (size > QVR::DeviceIO::kMaxChunkedDocument)
        return kDevIOFailed;
    buffer = new BYTE[size + 1]();
    length = size;
    std::optional<plat::ReplacementFile> file;
    if (saveToFile) {
        file.emplace(plat::toUtf8(filePath), plat::kKeepFileMode, plat::Flush::NoWait);
        if (!file->isOpen())
            return kDevIOOpenFiles;
    }
    const QVR::DeviceIO::VendorExchange ask = [this](const std::uint8_t(&request)[3], std::uint8_t* reply,
                                                     std::uint32_t replyLength) {
        DWORD n = 0;
        return Vendor(request[0], request[1], request[2], reply, replyLength, n);
    };
    if (!QVR::DeviceIO::ReadDocumentChunks(0x0D, size, ask, buffer, nullptr))
        return kDevIOWriteFault;
    if (file && !(file->write(std::string_view(reinterpret_cast<const char*>(buffer), size)) && file->commit()))
        return kDevIOWriteFault;
    return 0;
}

// Vendor command 05 00 00.
long USBAlDeviceIO2::GetJobTable(std::vector<_tabJOB>& jobs, DWORD& count)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO2::GetJobTable");
    BYTE reply[kJobTableReply] = {};
    DWORD got = 0;
    if (!Vendor(0x05, 0, 0, reply, kJobTableReply, got))
        return kDevIOFailed;
    count = static_cast<DWORD>(qvrdevio::ReadUsbJobTable(
        std::string_view(reinterpret_cast<const char*>(reply), kJobTableReply), jobs));
    return 0;
}

// No entry printing, waiting or held.
int USBAlDeviceIO2::isPrinterJobTableEmpty()
{
    qvrdevio::Trace trace(L"USBAlDeviceIO2::isPrinterJobTableEmpty");
    std::vector<_tabJOB> jobs;
    DWORD count = 0;
    return GetJobTable(jobs, count) == 0 && qvrdevio::NoPendingJob(jobs) ? TRUE : FALSE;
}

// The request, the header, the blocks and the rest; the file only when every byte came.
long USBAlDeviceIO2::GetPrinterImage2(std::wstring& path)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO2::GetPrinterImage2");
    const std::vector<std::uint8_t> request = QVR::DeviceIO::CommandFrame(3, 0);
    if (Write(request.data(), static_cast<DWORD>(request.size())) != 0)
        return 1;
    BYTE head[kPictureHeader] = {};
    DWORD got = kPictureHeader;
    if (Read(head, got) != 0 || got != kPictureHeader)
        return 1;
    const std::uint32_t size = bigEndian(head + 12);
    if (size > kMaxPictureBytes)
        return 1;
    std::vector<BYTE> picture(std::size_t(size) + 1, 0);
    // Whole blocks, then the rest (a read of 0 bytes when there is none); a short or failed read
    // leaves the picture incomplete.
    std::uint32_t have = 0;
    bool whole = true;
    for (std::uint32_t block = 0; block < size / kPictureBlock && whole; ++block) {
        DWORD n = kPictureBlock;
        whole = Read(picture.data() + have, n) == 0 && n == kPictureBlock;
        have += whole ? n : 0;
    }
    if (whole) {
        DWORD n = size % kPictureBlock;
        whole = Read(picture.data() + have, n) == 0 && n == size % kPictureBlock;
        have += whole ? n : 0;
    }
    if (!whole || have != size)
        return 1;
    return plat::replaceFile(plat::toUtf8(path), std::string_view(reinterpret_cast<const char*>(picture.data()), size))
               ? 0
               : 1;
}

// The cached picture, else a supported device's with "CMP" in its extended identity.
long USBAlDeviceIO2::GetPrinterImage(std::wstring& name)
{
    qvrdevio::Trace trace(L"USBAlDeviceIO2::GetPrinterImage");
    std::wstring folder;
    if (helper_.GetImageFilePath(folder, false) != 0)
        return kDevIONoFolder;
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"/\\") != std::wstring::npos)
        return kDevIOIoDevice;
    const std::wstring path = folder + L"/" + name + L".gif";
    if (helper_.isFileExist(path)) {
        name = path;
        return 0;
    }
    std::wstring ext;
    if (GetDeviceExtID(ext) == 0 && helper_.isQVRSupportedDev(ext) &&
        ext.find(L"CMP") != std::wstring::npos) {
        name = path;
        std::wstring target = path;
        return GetPrinterImage2(target);
    }
    return kDevIOIoDevice;
}

} // namespace Alert::DevIO
