// The fax dialogs' printer and job records from the print scheduler.
#include "faxcommon/PrinterInfo.h"

#include <faxdriverui/FaxDevMode.h>
#include <faxdriverui/JobOptions.h>
#include <faxdriverui/UserDevMode.h>
#include <statusmon/Spooler.h>

#include <plat/text.h>

#include <cups/cups.h>

#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

struct faxutil::FaxPrinterHandle {
    Spooler::Printer printer;
};

namespace faxutil {
namespace {

using faxdrv::FaxDevMode;

// A record, its texts and its device mode laid out in one zero-filled block.
class Block {
public:
    // Reserves a text (with its zero); its place is known once laid out.
    std::size_t text(const std::wstring& t)
    {
        texts_.push_back(t);
        return texts_.size() - 1;
    }
    // Lays out a record of `recordSize` bytes followed by the device mode and the texts.
    void* layout(std::size_t recordSize, const std::optional<FaxDevMode>& devMode)
    {
        const std::size_t devAt = (recordSize + 7) & ~std::size_t(7);
        std::size_t textAt = devAt + (devMode ? sizeof(FaxDevMode) : 0);
        textAt = (textAt + alignof(wchar_t) - 1) & ~(alignof(wchar_t) - 1);
        std::size_t size = textAt;
        for (const std::wstring& t : texts_)
            size += (t.size() + 1) * sizeof(wchar_t);
        block_ = static_cast<std::uint8_t*>(std::calloc(1, size));
        if (!block_)
            return nullptr;
        if (devMode) {
            std::memcpy(block_ + devAt, &*devMode, sizeof(FaxDevMode));
            devMode_ = block_ + devAt;
        }
        std::size_t at = textAt;
        for (const std::wstring& t : texts_) {
            auto* p = reinterpret_cast<wchar_t*>(block_ + at);
            std::wmemcpy(p, t.data(), t.size());
            places_.push_back(p);
            at += (t.size() + 1) * sizeof(wchar_t);
        }
        return block_;
    }
    wchar_t* at(std::size_t index) const { return places_[index]; }
    void* devMode() const { return devMode_; }

private:
    std::vector<std::wstring> texts_;
    std::vector<wchar_t*> places_;
    std::uint8_t* block_ = nullptr;
    void* devMode_ = nullptr;
};

// Whether the scheduler the environment names is this computer's, and its host when it is not.
bool localScheduler(std::string& host)
{
    std::string server = cupsServer() ? cupsServer() : "";
    if (server.empty() || server.front() == '/')
        return true;
    if (server.front() == '[') {
        const std::size_t end = server.find(']');
        host = server.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    } else {
        const std::size_t colon = server.find(':');
        host = colon != std::string::npos && server.find(':', colon + 1) == std::string::npos
                   ? server.substr(0, colon)
                   : server;
    }
    const std::string h = plat::toLowerAscii(host);
    return h == "localhost" || h.rfind("127.", 0) == 0 || h == "::1";
}

std::wstring portOf(const Spooler::Printer& p)
{
    std::wstring port = FaxPortOfDeviceUri(p.deviceUri);
    return port.empty() ? Spooler::PortNameOf(p.deviceUri) : port;
}

// The job's attributes by Get-Job-Attributes; null when the scheduler has no such job.
ipp_t* jobAttributes(DWORD jobId)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%u",
                     static_cast<unsigned>(jobId));
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (response && ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        return nullptr;
    }
    return response;
}

std::string textOf(ipp_t* response, const char* name)
{
    ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* v = a ? ippGetString(a, 0, nullptr) : nullptr;
    return v ? v : "";
}

int integerOf(ipp_t* response, const char* name)
{
    ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_ZERO);
    return a ? ippGetInteger(a, 0) : 0;
}

bool isFaxOption(std::string_view name)
{
    if (name == "FaxAskBeforeSend" || name == "FaxNotifyDelivery")
        return true;
    if (name.substr(0, 9) != "FaxNumber" || name.size() < 10 || name.size() > 11)
        return false;
    const int n = std::atoi(std::string(name.substr(9)).c_str());
    return n >= 1 && n <= faxdrv::kMaxFaxNumberOptions && std::to_string(n) == name.substr(9);
}

// The user's current device mode of the queue with the job's fax options over it: the options the
// job carries replace the numbers and flags, the rest (credentials) stays the user's.
FaxDevMode jobDevMode(const std::wstring& printer, ipp_t* response)
{
    FaxDevMode devMode = faxdrv::CurrentDevMode(printer);
    cups_option_t* options = nullptr;
    int count = 0;
    bool numbers = false;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        if (!name || ippGetGroupTag(a) != IPP_TAG_JOB || !isFaxOption(name))
            continue;
        char value[1024];
        ippAttributeString(a, value, sizeof value);
        count = cupsAddOption(name, value, count, &options);
        numbers = numbers || std::string_view(name).substr(0, 9) == "FaxNumber";
    }
    faxdrv::RORADOVURU fromJob;
    faxdrv::ReadJobOptions(count, options, fromJob);
    if (numbers)
        std::memcpy(devMode.fax.szzPhones, fromJob.szzPhones, sizeof devMode.fax.szzPhones);
    auto take = [&](const char* option, std::uint32_t bit) {
        if (cupsGetOption(option, count, options))
            devMode.fax.dwFlags = (devMode.fax.dwFlags & ~bit) | (fromJob.dwFlags & bit);
    };
    take("FaxAskBeforeSend", faxdrv::FAXPARAM_ASK_BEFORE_SEND);
    take("FaxNotifyDelivery", faxdrv::FAXPARAM_NO_DELIVERY_NOTIFY);
    cupsFreeOptions(count, options);
    return devMode;
}

faxspool::SYSTEMTIME systemTimeOf(int epochSeconds)
{
    faxspool::SYSTEMTIME st{};
    if (epochSeconds <= 0)
        return st;
    const std::time_t t = epochSeconds;
    std::tm tm{};
    if (!gmtime_r(&t, &tm))
        return st;
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    return st;
}

// The queue name of a job's printer URI ("…/printers/<name>").
std::wstring queueOfUri(const std::string& uri)
{
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host,
                        sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
        return {};
    const std::string_view r = resource;
    constexpr std::string_view prefix = "/printers/";
    return r.substr(0, prefix.size()) == prefix ? plat::fromUtf8(r.substr(prefix.size())) : std::wstring();
}

} // namespace

std::wstring FaxPortOfDeviceUri(const std::wstring& deviceUri)
{
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, plat::toUtf8(deviceUri).c_str(), scheme, sizeof scheme, user,
                        sizeof user, host, sizeof host, &port, resource,
                        sizeof resource) < HTTP_URI_STATUS_OK ||
        !plat::equalsNoCaseAscii(std::string_view(scheme), "cdrfax"))
        return {};
    std::string name = resource;
    while (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    return plat::fromUtf8(std::string(host) + name);
}

HRESULT OpenPrinterHandle(const std::wstring& printerName, DWORD, HPRINTER* printer)
{
    if (!printer)
        return E_POINTER;
    *printer = nullptr;
    auto* h = new (std::nothrow) FaxPrinterHandle;
    if (!h)
        return E_OUTOFMEMORY;
    if (!Spooler::GetPrinter(printerName, h->printer)) {
        delete h;
        return HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME);
    }
    *printer = h;
    return S_OK;
}

void ClosePrinterHandle(HPRINTER printer)
{
    delete printer;
}

HRESULT GetPrinterInfoLevel2(PRINTER_INFO_2W** info, HPRINTER printer)
{
    if (!info)
        return E_POINTER;
    FreeHeapBuffer(*info);
    if (!printer)
        return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
    const Spooler::Printer& p = printer->printer;
    std::string host;
    const bool local = localScheduler(host);
    FaxDevMode devMode;
    faxdrv::RORADOVURU defaults;
    faxdrv::InitFaxParam(defaults);
    faxdrv::InitDevMode(devMode, &p.name, &defaults);
    Block block;
    const std::size_t server = block.text(local ? std::wstring() : L"\\\\" + plat::fromUtf8(host));
    const std::size_t name = block.text(p.name);
    const std::size_t port = block.text(portOf(p));
    const std::size_t driver = block.text(p.driverName);
    auto* r = static_cast<PRINTER_INFO_2W*>(block.layout(sizeof(PRINTER_INFO_2W), devMode));
    if (!r)
        return E_OUTOFMEMORY;
    r->pServerName = local ? nullptr : block.at(server);
    r->pPrinterName = block.at(name);
    r->pPortName = block.at(port);
    r->pDriverName = block.at(driver);
    r->pDevMode = block.devMode();
    r->Attributes = (local ? PRINTER_ATTRIBUTE_LOCAL : PRINTER_ATTRIBUTE_NETWORK) | p.attributes;
    r->Status = p.status;
    r->cJobs = p.jobs;
    *info = r;
    return S_OK;
}

HRESULT GetPrinterInfoLevel9(PRINTER_INFO_9W** info, HPRINTER printer)
{
    if (!info)
        return E_POINTER;
    FreeHeapBuffer(*info);
    if (!printer)
        return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
    FaxDevMode devMode;
    const bool own = faxdrv::LoadUserDevMode(printer->printer.name, devMode) == S_OK;
    Block block;
    auto* r = static_cast<PRINTER_INFO_9W*>(
        block.layout(sizeof(PRINTER_INFO_9W), own ? std::optional<FaxDevMode>(devMode) : std::nullopt));
    std::memset(&devMode, 0, sizeof devMode); // it may hold the user's credentials
    if (!r)
        return E_OUTOFMEMORY;
    r->pDevMode = block.devMode();
    *info = r;
    return S_OK;
}

HRESULT GetJobInfoLevel2(JOB_INFO_2W** info, HPRINTER printer, DWORD jobId)
{
    if (!info)
        return E_POINTER;
    FreeHeapBuffer(*info);
    if (!printer)
        return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
    ipp_t* response = jobId ? jobAttributes(jobId) : nullptr;
    const std::wstring& queue = printer->printer.name;
    if (!response || queueOfUri(textOf(response, "job-printer-uri")) != queue) {
        ippDelete(response);
        return HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER);
    }
    FaxDevMode devMode = jobDevMode(queue, response);
    ipp_attribute_t* reasons = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD);
    bool incoming = false;
    for (int i = 0; reasons && i < ippGetCount(reasons); ++i)
        incoming = incoming || std::string_view(ippGetString(reasons, i, nullptr)) == "job-incoming";
    Block block;
    const std::size_t printerName = block.text(queue);
    const std::size_t machine = block.text(plat::fromUtf8(textOf(response, "job-originating-host-name")));
    const std::size_t user = block.text(plat::fromUtf8(textOf(response, "job-originating-user-name")));
    const std::size_t document = block.text(plat::fromUtf8(textOf(response, "job-name")));
    const std::size_t datatype = block.text(plat::fromUtf8(textOf(response, "document-format-supplied")));
    const std::size_t driver = block.text(printer->printer.driverName);
    auto* r = static_cast<JOB_INFO_2W*>(block.layout(sizeof(JOB_INFO_2W), devMode));
    std::memset(&devMode, 0, sizeof devMode);
    if (!r) {
        ippDelete(response);
        return E_OUTOFMEMORY;
    }
    r->JobId = jobId;
    r->pPrinterName = block.at(printerName);
    r->pMachineName = block.at(machine);
    r->pUserName = block.at(user);
    r->pDocument = block.at(document);
    r->pNotifyName = block.at(user);
    r->pDatatype = block.at(datatype);
    r->pDriverName = block.at(driver);
    r->pDevMode = block.devMode();
    r->Status = Spooler::JobStatusOf(integerOf(response, "job-state"), incoming);
    r->Priority = static_cast<DWORD>(integerOf(response, "job-priority"));
    r->TotalPages = static_cast<DWORD>(integerOf(response, "job-impressions"));
    r->PagesPrinted = static_cast<DWORD>(integerOf(response, "job-impressions-completed"));
    r->Size = static_cast<DWORD>(integerOf(response, "job-k-octets")) * 1024u;
    r->Submitted = systemTimeOf(integerOf(response, "time-at-creation"));
    ippDelete(response);
    *info = r;
    return S_OK;
}

namespace {

// Opens the queue, reads one record with `read` and closes the queue again.
template <class Record, class Read>
HRESULT queryOnce(Record** info, const std::wstring& printerName, DWORD desiredAccess, Read read)
{
    HPRINTER h = nullptr;
    HRESULT r = OpenPrinterHandle(printerName, desiredAccess, &h);
    if (SUCCEEDED(r))
        r = read(h);
    else if (info)
        FreeHeapBuffer(*info);
    ClosePrinterHandle(h);
    return r;
}

} // namespace

HRESULT QueryPrinterInfo2(PRINTER_INFO_2W** info, const std::wstring& printerName, DWORD desiredAccess)
{
    return queryOnce(info, printerName, desiredAccess,
                     [&](HPRINTER h) { return GetPrinterInfoLevel2(info, h); });
}

HRESULT QueryPrinterInfo9(PRINTER_INFO_9W** info, const std::wstring& printerName, DWORD desiredAccess)
{
    return queryOnce(info, printerName, desiredAccess,
                     [&](HPRINTER h) { return GetPrinterInfoLevel9(info, h); });
}

std::vector<PRINTER_INFO_2W*> EnumPrintersInfo2(DWORD /*flags*/, const std::wstring& /*name*/)
{
    std::vector<PRINTER_INFO_2W*> out;
    std::vector<Spooler::Printer> printers;
    if (!Spooler::EnumPrinters(printers))
        return out;
    for (const Spooler::Printer& p : printers) {
        PRINTER_INFO_2W* info = nullptr;
        if (FAILED(QueryPrinterInfo2(&info, p.name, PRINTER_ACCESS_USE)))
            info = nullptr;
        out.push_back(info);
    }
    return out;
}

HRESULT QueryJobInfo2(JOB_INFO_2W** info, const std::wstring& printerName, DWORD jobId)
{
    return queryOnce(info, printerName, PRINTER_ACCESS_USE,
                     [&](HPRINTER h) { return GetJobInfoLevel2(info, h, jobId); });
}

} // namespace faxutil
