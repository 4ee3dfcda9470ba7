// The device-sending layer: pages prepared once and sent with busy retries, the capability
// pre-check, the account check and the TX report, each over a device description, a device object
// and a fax session of its own that are gone when the call returns.
#include "CFaxCore.h"
#include "EngineGlobal.h"
#include "EngineSupport.h"
#include "FaxDeviceSend.h"

#include "FaxPage.h"
#include "G4Coder.h"
#include "Image.h"

#include "device/ISDeviceInfo.h"
#include "fax/SFaxReports.h"
#include "fax/SFaxSession.h"

#include "plat/clock.h"
#include "plat/path.h"
#include "plat/secret.h"
#include "plat/text.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

using VeltorFramework::SWString;
using VeltorFramework::Common::ISCallback;
using VeltorFramework::Common::ISDeviceInfo;
using VeltorFramework::Common::SDevice;
using VeltorFramework::Common::SDeviceRes;
using namespace VeltorFramework::FaxSDK;

namespace {

// One T.6 page of one white line of 1728 pixels: the account probe's page.
constexpr std::uint8_t kBlankPage[] = {0x80, 0x08, 0x00, 0x80};

// The device of one operation: its description, the open device object, the session and the host
// block. The device is closed when the connection goes.
class DeviceConnection {
public:
    ~DeviceConnection()
    {
        m_session = SFaxSessionPtr();
        m_device.close();
    }

    // Description, open device (the description released after the open), session over it with
    // the callback when one is wanted, and the host block with this computer's IPv4 address on the
    // connection.
    HRESULT Open(const char* address, const wchar_t* community, ISCallback* callback, bool session)
    {
        if (address && !*address)
            address = nullptr;
        std::unique_ptr<ISDeviceInfo> info(CFaxCore::OpenDeviceSettings(address, community));
        if (!info)
            return E_OUTOFMEMORY;
        const SDeviceRes opened = m_device.open(*info);
        info.reset();
        if (opened != SDeviceRes::SUCCESS)
            return E_FE_DEVICE_IO_ERROR;
        if (session) {
            createFaxSession(m_session, &m_device, callback);
            if (!m_session)
                return E_OUTOFMEMORY;
        }
        FillHostBlock(m_device, m_hostBlock);
        return S_OK;
    }

    // Twenty zero bytes, this computer's IPv4 address on the connection in the first four.
    static void FillHostBlock(SDevice& device, std::uint8_t (&block)[20])
    {
        std::memset(block, 0, sizeof block);
        std::uint8_t ip[4] = {};
        if (device.getLocalIpAddress(ip))
            std::memcpy(block, ip, 4);
    }

    SDevice& Device() { return m_device; }
    SFaxSessionPtr& Session() { return m_session; }
    const std::uint8_t (&HostBlock() const)[20] { return m_hostBlock; }

private:
    SDevice m_device;
    SFaxSessionPtr m_session;
    std::uint8_t m_hostBlock[20] = {};
};

// A result that is no failure becomes E_FE_ABORTED once the cancel flag is set.
HRESULT AbortedWhenCancelled(HRESULT hr, const bool* cancelFlag)
{
    return SUCCEEDED(hr) && CancelFlagSet(cancelFlag) ? E_FE_ABORTED : hr;
}

// Writes the bytes as a new file of that name; a file that cannot be written is left alone.
void WriteDebugFile(const std::filesystem::path& file, const std::uint8_t* data, std::uint32_t size)
{
    std::error_code ec;
    std::filesystem::remove(file, ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A PNG copy at 203 dpi across and 196 (fine) or 98 dpi down; failures are left alone.
void WriteDebugPng(const Bitmap& page, const std::filesystem::path& file, bool fine)
{
    CLSID png{};
    if (GetEncoderClsid(L"image/png", png) < 0)
        return;
    std::unique_ptr<Bitmap> copy = page.Clone();
    if (!copy)
        return;
    copy->SetResolution(203, fine ? 196 : 98);
    copy->Save(file, png);
}

// The fax line width: 1728, or with A3 the next width at or above the widest of the pages.
std::uint32_t FaxWidth(const Image& image, std::uint32_t pages, bool a3)
{
    if (!a3)
        return 1728;
    std::uint32_t widest = 0;
    for (std::uint32_t k = 0; k < pages; ++k)
        widest = std::max(widest, image.FrameWidth(k));
    return widest > 2048 ? 2432 : widest > 1728 ? 2048 : 1728;
}

// One frame scaled, halftoned and coded; the debug copies when asked. False when any step failed.
bool PreparePage(const Image& image, std::uint32_t k, bool fine, std::uint32_t width, bool debug,
                 const std::filesystem::path& imagePath, EncodedPage& out)
{
    std::unique_ptr<Bitmap> frame;
    if (FAILED(image.LoadFrame(k, frame)))
        return false;
    std::unique_ptr<Bitmap> scaled = ScaleToFaxPage(*frame, fine, width);
    frame.reset();
    if (!scaled)
        return false;
    if (debug)
        WriteDebugPng(*scaled, DebugPageFile(imagePath, DebugPage::Grey, k), fine);
    std::unique_ptr<Bitmap> mono = ConvertToHalftone(*scaled);
    if (!mono)
        return false;
    if (debug)
        WriteDebugPng(*mono, DebugPageFile(imagePath, DebugPage::Mono, k), fine);
    if (!EncodePageG4(*mono, out.data, out.size))
        return false;
    out.width = scaled->Width();
    out.height = scaled->Height();
    if (debug)
        WriteDebugFile(DebugPageFile(imagePath, DebugPage::Code, k), out.data.get(), out.size);
    return true;
}

// The text in the ANSI code page as the framework's string; the conversion's copy is wiped.
SWString Wide(const char* ansi)
{
    std::wstring wide = plat::fromCodePage(ansi ? ansi : "");
    SWString out(wide.c_str());
    plat::wipeSecret(wide);
    return out;
}

// Overwrites the characters a string holds.
void Wipe(SWString& text)
{
    if (text.capacity())
        plat::wipeSecret(text.data(), text.capacity() * sizeof(wchar_t));
}

} // namespace

// Under the engine's lock.
bool CancelFlagSet(const bool* cancelFlag)
{
    if (!cancelFlag)
        return false;
    std::lock_guard g(EngineGlobalLock());
    return *cancelFlag;
}

// The table of the protocol's statuses.
HRESULT FaxStatusToHResult(FaxSdkStatus status)
{
    switch (status) {
    case SUCCESS:
        return S_OK;
    case DEVICE_BUSY:
        return E_FE_BUSY;
    case DEVICE_MEMORY_FULL:
    case DEVICE_JOB_FULL:
        return E_FE_LOW_MEMORY;
    case JOB_ACCOUNT_DENIED:
        return E_FE_JOB_ACCOUNT_DENIED;
    case LOGIN_FAIL:
    case USER_ID_OR_PASSWORD_IS_EMPTY:
        return E_FE_MFP_AUTH_FAILED;
    case NOT_OPENED:
    case DEVICE_TIMEOUT:
    case DEVICE_IO_ERROR:
        return E_FE_DEVICE_IO_ERROR;
    case NO_PERMISSION:
        return E_FE_MFP_NO_PERMISSION;
    case EXCEEDED_ACCOUNT_QUOTA:
        return E_FE_MFP_EXCEEDED_QUOTA;
    case CANCEL:
        return E_FE_ABORTED;
    case FAX_BLOCK:
        return E_FE_FAX_DEVICE_BLOCKED;
    default:
        return E_FAIL;
    }
}

// "<image>.gr.<k>.png", "<image>.bw.<k>.png", "<image>.bw.<k>.g4".
std::filesystem::path DebugPageFile(const std::filesystem::path& image, DebugPage kind, std::uint32_t page)
{
    const char* middle = kind == DebugPage::Grey ? ".gr." : ".bw.";
    const char* end = kind == DebugPage::Code ? ".g4" : ".png";
    return image.native() + middle + std::to_string(page) + end;
}

// The files beside the image named like its debug copies.
void RemoveDebugPageFiles(const std::filesystem::path& image)
{
    const std::string base = image.filename().native();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(image.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (name.size() <= base.size() + 4 || name.compare(0, base.size(), base) != 0)
            continue;
        const std::string rest = name.substr(base.size());
        const bool grey = rest.starts_with(".gr."), mono = rest.starts_with(".bw.");
        if (!grey && !mono)
            continue;
        const std::string tail = rest.substr(4);
        const std::size_t digits = tail.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string::npos)
            continue;
        const std::string ending = tail.substr(digits);
        if (ending == ".png" || (mono && ending == ".g4")) {
            std::error_code rm;
            std::filesystem::remove(it->path(), rm);
        }
    }
}

// The device's capabilities through one session.
HRESULT QueryDeviceCapabilities(const char* address, const wchar_t* community, bool* cancelFlag)
{
    CFuncCancelCallback callback(cancelFlag);
    DeviceConnection connection;
    const HRESULT hr = connection.Open(address, community, &callback, true);
    if (FAILED(hr))
        return hr;
    SFaxCapabilities caps;
    const FaxSdkStatus st = connection.Session().queryCapabilities(caps);
    if (st != SUCCESS)
        return FaxStatusToHResult(st);
    return caps.supportA3 ? S_OK : 1;
}

// Connection check, capabilities, then the blank page; the job is cancelled by the callback.
FaxSdkStatus RunAccountProbe(SDevice& device, const char* userId, const char* password, bool group)
{
    CCancelCallback callback;
    SFaxSessionPtr session;
    createFaxSession(session, &device, &callback);
    if (!session)
        return ERROR;
    SFaxJobInfo job;
    DeviceConnection::FillHostBlock(device, job.hostBlock);
    job.quality = 0;
    job.pageCount = 1;
    job.totalDataSize = sizeof kBlankPage;
    job.pageHeight = 1;
    job.pageWidth = 1728;
    job.userId = Wide(userId);
    job.password = Wide(password);
    job.groupFlag = group ? 1 : 0;
    job.addressees.push_back({1, SWString(L"00000")});
    FaxSdkStatus st = session.checkConnection(job);
    if (st == SUCCESS) {
        SFaxCapabilities caps;
        st = session.queryCapabilities(caps);
    }
    if (st == SUCCESS)
        st = session.sendDocument(sizeof kBlankPage, kBlankPage);
    session.endJob();
    Wipe(job.password);
    return st;
}

// Every page prepared first, then up to three attempts while the device is busy.
HRESULT CFaxCore::PrepareAndSend(const char* address, const wchar_t* community, const char* userId,
                                 const char* password, bool group, DWORD hostAddress,
                                 const std::vector<std::string>& numbers, const wchar_t* imagePath, bool fine,
                                 const std::vector<DWORD>& jobIds, bool* cancelFlag,
                                 const std::function<void()>& taken)
{
    (void)hostAddress;
    if (numbers.empty() || numbers.size() > kMaxFaxAddressees || jobIds.size() != numbers.size() ||
        !imagePath)
        return E_INVALIDARG;
    const HRESULT caps = QueryDeviceCapabilities(address, community, cancelFlag);
    if (FAILED(caps))
        return caps;
    const std::filesystem::path path = plat::toPath(imagePath);
    std::unique_ptr<Image> image = Image::FromFile(path);
    const std::uint32_t frames = image ? GetFrameCount(*image) : 0;
    // A fax of more pages than a send takes is not sent in part.
    if (frames > kMaxFaxPages)
        return E_FAIL;
    const std::uint32_t width = frames ? FaxWidth(*image, frames, caps == S_OK) : 1728;
    const bool debug = ReadRegDword(HKEY_LOCAL_MACHINE, kFaxCoreKey, L"SaveTempFiles", 0) != 0;
    std::vector<EncodedPage> pages;
    bool prepared = frames > 0;
    for (std::uint32_t k = 0; prepared && k < frames; ++k) {
        EncodedPage page;
        if (!PreparePage(*image, k, fine, width, debug, path, page))
            prepared = false;
        pages.push_back(std::move(page));
        if (CancelFlagSet(cancelFlag))
            break;
    }
    image.reset();
    HRESULT result = S_OK;
    if (prepared && !CancelFlagSet(cancelFlag)) {
        for (std::uint64_t wait = 5000;; wait += 5000) {
            if (CancelFlagSet(cancelFlag))
                break;
            result = SendToDevice(address, community, userId, password, group, hostAddress, numbers, pages,
                                  fine, jobIds, cancelFlag, taken);
            if (wait >= 15000 || result != E_FE_BUSY)
                break;
            plat::sleepMs(wait);
        }
    }
    if (!prepared)
        result = E_FE_DEVICE_IO_ERROR;
    return AbortedWhenCancelled(result, cancelFlag);
}

// One session: capabilities, the memory the pages need, the job bound, every page and the job end.
HRESULT CFaxCore::SendToDevice(const char* address, const wchar_t* community, const char* userId,
                               const char* password, bool group, DWORD hostAddress,
                               const std::vector<std::string>& numbers, const std::vector<EncodedPage>& pages,
                               bool fine, const std::vector<DWORD>& jobIds, bool* cancelFlag,
                               const std::function<void()>& taken)
{
    (void)hostAddress;
    if (pages.empty() || pages.size() > kMaxFaxPages || numbers.size() > kMaxFaxAddressees ||
        jobIds.size() < numbers.size())
        return E_INVALIDARG;
    std::uint64_t total = 0;
    for (const EncodedPage& page : pages)
        total += page.size;
    CFuncCancelCallback callback(cancelFlag);
    DeviceConnection connection;
    const HRESULT opened = connection.Open(address, community, &callback, true);
    if (FAILED(opened))
        return opened;
    if (ReadRegDword(HKEY_LOCAL_MACHINE, kFaxCoreKey, L"TraceIDPW", 0) != 0) {
        // The account's name only: the password is never traced.
        TraceScope scope(nullptr, nullptr, true);
        TraceLineW(scope, L"SendToDevice: Number=%hs UserID=%hs Group=%ls\n",
                   numbers.empty() ? "" : numbers.front().c_str(), userId ? userId : "",
                   group ? L"TRUE" : L"FALSE");
    }
    SFaxJobInfo job;
    std::memcpy(job.hostBlock, connection.HostBlock(), sizeof job.hostBlock);
    job.quality = fine ? 1 : 0;
    job.optionA = job.optionB = 0;
    job.pageCount = static_cast<std::uint16_t>(pages.size());
    job.totalDataSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
    job.pageHeight = static_cast<std::uint16_t>(pages.front().height);
    job.pageWidth = static_cast<std::uint16_t>(pages.front().width);
    job.userId = Wide(userId);
    job.password = Wide(password);
    job.groupFlag = group ? 1 : 0;
    SFaxSessionPtr& session = connection.Session();
    SFaxCapabilities caps;
    FaxSdkStatus st = session.queryCapabilities(caps);
    HRESULT result = S_OK;
    if (st != SUCCESS) {
        result = FaxStatusToHResult(st);
    } else if (caps.deviceMemorySize < total) {
        result = E_FE_LOW_MEMORY;
    } else {
        for (std::size_t i = 0; i < numbers.size(); ++i)
            job.addressees.push_back(
                {static_cast<std::uint16_t>(jobIds[i] & 0xFFFF), Wide(numbers[i].c_str())});
        st = session.checkConnection(job);
        for (std::size_t i = 0; st == SUCCESS && i < pages.size(); ++i)
            st = session.sendDocument(pages[i].size, pages[i].data.get());
        if (st == SUCCESS || session.get()->state() == 7) {
            const FaxSdkStatus ended = session.endJob();
            if (st == SUCCESS && ended == SUCCESS && taken)
                taken();
        }
        result = FaxStatusToHResult(st);
    }
    Wipe(job.password);
    return AbortedWhenCancelled(result, cancelFlag);
}

// Without an account first: a device that takes that job needs none. Then the account itself.
HRESULT CFaxCore::CheckDeviceAccount(const char* address, const wchar_t* community, const char* userId,
                                     const char* password, bool group)
{
    const bool named = userId && *userId;
    DeviceConnection connection;
    const HRESULT opened = connection.Open(address, community, nullptr, false);
    if (FAILED(opened))
        return opened;
    if (RunAccountProbe(connection.Device(), "", "", false) == CANCEL)
        return S_FE_MFP_AUTH_DISABLED;
    const FaxSdkStatus st =
        RunAccountProbe(connection.Device(), named ? userId : "", named ? password : "", group);
    return st == CANCEL ? S_OK : FaxStatusToHResult(st);
}

// A connection check with only the host block, then the report.
HRESULT CFaxCore::QueryDeviceTxReport(const char* address, const wchar_t* community, const char*, const char*,
                                      bool, std::vector<SFaxTxReportEntry>& report, bool* cancelFlag)
{
    report.clear();
    CFuncCancelCallback callback(cancelFlag);
    DeviceConnection connection;
    const HRESULT opened = connection.Open(address, community, &callback, true);
    if (FAILED(opened))
        return opened;
    SFaxJobInfo job = SFaxJobInfo::empty();
    std::memcpy(job.hostBlock, connection.HostBlock(), sizeof job.hostBlock);
    SFaxSessionPtr& session = connection.Session();
    FaxSdkStatus st = session.checkConnection(job);
    if (st == SUCCESS) {
        st = session.getTxReport(report);
        session.endJob();
    }
    return AbortedWhenCancelled(FaxStatusToHResult(st), cancelFlag);
}
