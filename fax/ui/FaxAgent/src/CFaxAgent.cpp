#include "CFaxAgent.h"

#include "PrinterPipes.h"
#include "Replies.h"
#include "plat/nocase.h"

#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PrinterInfo.h>
#include <statusmon/Spooler.h>

#include <plat/trace.h>

#include <algorithm>
#include <cwctype>

namespace faxagent {

namespace {

constexpr std::size_t kNameLimit = 259;
constexpr std::size_t kNumberBuffer = 50;
constexpr DWORD kRequestTimeoutMs = 120000;

bool EqualNoCase(const std::wstring& a, const std::wstring& b)
{
    return plat::equalsNoCase(a, b);
}

std::wstring Cut(const std::wstring& text, std::size_t limit = kNameLimit)
{
    return text.substr(0, std::min(text.size(), limit));
}

std::wstring Text(const wchar_t* text)
{
    return Cut(text ? text : L"");
}

} // namespace

std::vector<std::wstring> FaxPrinterNames()
{
    std::vector<std::wstring> names;
    std::vector<Spooler::Printer> printers;
    if (!Spooler::EnumPrinters(printers))
        return names;
    for (const Spooler::Printer& p : printers)
        if (!p.name.empty() && EqualNoCase(p.driverName, kFaxAgentDriverName))
            names.push_back(p.name);
    return names;
}

bool CheckRecipientNumber(const std::wstring& number, std::wstring* kept)
{
    const std::wstring text = number.substr(0, std::min(number.size(), kNumberBuffer - 1));
    if (text.empty())
        return false;
    int counted = 0;
    for (wchar_t c : text) {
        if (std::wstring_view(L"0123456789*#+-").find(c) != std::wstring_view::npos)
            ++counted;
        else if (c != L' ' && c != L'(' && c != L')')
            return false;
    }
    if (counted < 3 || counted > 45)
        return false;
    if (kept)
        *kept = text;
    return true;
}

std::atomic<long>& CFaxAgent::LiveObjects()
{
    static std::atomic<long> count{0};
    return count;
}

CFaxAgent::CFaxAgent(IUnknown* outer)
    : AggregatableObject(outer), agent2Events_(Self(), DIID__IFaxAgent2Events), agentEvents_(Self(), DIID__IFaxAgentEvents),
      printWorker_([this](CWorkerTask&) { return PrintAndWaitForFax(); }, this),
      sendWorker_([this](CWorkerTask& worker) { return SendFaxWorker(worker); }, this)
{
    printWorker_.SetStateCallback(&PrintWorkerState);
    sendWorker_.SetStateCallback(&SendWorkerState);
    ++LiveObjects();
}

void CFaxAgent::PrintWorkerState(void* owner, int kind, DWORD code, HRESULT)
{
    if (kind == CWorkerTask::KindStateChange && (code >> 16) == CWorkerTask::StateIdle)
        static_cast<CFaxAgent*>(owner)->Self()->Release();
}

// The send run's end: OnFaxSent with its result, or S_FE_CANCELED after a cancel.
void CFaxAgent::SendWorkerState(void* owner, int kind, DWORD code, HRESULT result)
{
    if (kind != CWorkerTask::KindStateChange || (code >> 16) != CWorkerTask::StateIdle)
        return;
    auto* agent = static_cast<CFaxAgent*>(owner);
    {
        std::lock_guard<std::recursive_mutex> hold(agent->lock_);
        agent->flags_ &= ~kBusy; // also for a run cancelled before it began
    }
    const DWORD from = code & 0xFFFF;
    if (from == CWorkerTask::StateRunning || from == CWorkerTask::StateCancelRequested) {
        try {
            agent->Fire(DISPID_FAX_SENT,
                        {plat::com::Variant(static_cast<LONG>(
                            from == CWorkerTask::StateCancelRequested ? S_FE_CANCELED : result))});
        } catch (...) {
        }
    }
    agent->Self()->Release();
}

CFaxAgent::~CFaxAgent()
{
    agent2Events_.clear();
    agentEvents_.clear();
    --LiveObjects();
}

HRESULT CFaxAgent::FinalConstruct()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (SUCCEEDED(SelectByName(kFaxAgentDriverName)))
        return S_OK;
    ClearSelection();
    const std::vector<std::wstring> names = FaxPrinterNames();
    HRESULT hr = names.empty() ? E_FE_PRINTER_NOT_FOUND : SelectByName(names.front());
    if (FAILED(hr))
        ClearSelection();
    return hr;
}

void CFaxAgent::ClearSelection()
{
    printerName_.clear();
    portName_.clear();
    serverName_.clear();
    shareName_.clear();
}

HRESULT CFaxAgent::SelectByName(const std::wstring& name)
{
    ClearSelection();
    printerName_ = Cut(name);
    faxutil::PRINTER_INFO_2W* info = nullptr;
    HRESULT hr = faxutil::QueryPrinterInfo2(&info, printerName_, faxutil::PRINTER_ACCESS_USE);
    if (FAILED(hr) || !info)
        return E_FAIL;
    portName_ = Text(info->pPortName);
    serverName_ = Text(info->pServerName);
    shareName_ = Text(info->pShareName);
    faxutil::FreePrinterInfo(info);
    return S_OK;
}

HRESULT CFaxAgent::EnumFaxPrinterDrivers(IEnumString** ppUnknown)
{
    if (!ppUnknown || *ppUnknown)
        return E_INVALIDARG;
    return plat::com::createStringEnumerator(FaxPrinterNames(), ppUnknown);
}

HRESULT CFaxAgent::SelectPrinter(const BSTR& strPrinterName)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (Busy())
        return E_FAIL;
    const std::vector<std::wstring> names = FaxPrinterNames();
    if (std::find(names.begin(), names.end(), strPrinterName.str()) == names.end()) {
        plat::trace(L"CFaxAgent::SelectPrinter: the specified printer name doesn't refer to the printer with "
                    L"\"CALDER PC Fax\" driver name.");
        return E_FAIL;
    }
    return SelectByName(strPrinterName.str());
}

HRESULT CFaxAgent::ClearFileList()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (Busy())
        return E_FAIL;
    documents_.clear();
    flags_ &= ~kFilesAdded;
    return S_OK;
}

HRESULT CFaxAgent::AddFile(const BSTR& strFileName)
{
    if (strFileName.isNull())
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (Busy())
        return E_FAIL;
    documents_.push_back(strFileName.str());
    flags_ = (flags_ | kFilesAdded) & ~kFaxHeld;
    return S_OK;
}

// The run on the caller's thread, the object's lock held throughout.
HRESULT CFaxAgent::Print()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (Busy())
        return E_FAIL;
    flags_ |= kBusy;
    printCancel_ = false;
    const HRESULT hr = PrintDocuments();
    flags_ &= ~kBusy;
    return hr;
}

HRESULT CFaxAgent::StartPrinting()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (Busy() || !(flags_ & kFilesAdded) || printWorker_.IsRunning())
        return E_FAIL;
    flags_ |= kBusy;
    printCancel_ = false;
    endMarkerJob_ = 0;
    Self()->AddRef(); // the run's, let go at its end
    if (!printWorker_.Start()) {
        Self()->Release();
        flags_ &= ~kBusy;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CFaxAgent::CancelPrinting()
{
    if (!printWorker_.IsRunning()) {
        plat::trace(L"No printing is on.");
        return E_FAIL;
    }
    printCancel_ = true;
    return S_OK;
}

HRESULT CFaxAgent::GetFaxPrinterDrivers(SAFEARRAY** ppsaPrinters)
{
    if (!ppsaPrinters || *ppsaPrinters)
        return E_INVALIDARG;
    plat::com::ComPtr<IEnumString> names;
    if (HRESULT hr = EnumFaxPrinterDrivers(names.put()); FAILED(hr))
        return hr;
    SAFEARRAY* array = nullptr;
    wchar_t* name = nullptr;
    ULONG fetched = 0;
    while (names->Next(1, &name, &fetched) == S_OK && fetched == 1) {
        if (!array)
            array = new SAFEARRAY(VT_BSTR);
        array->append(plat::com::Variant(BSTR(name)));
        CoTaskMemFree(name);
        name = nullptr;
    }
    *ppsaPrinters = array;
    return S_OK;
}

HRESULT CFaxAgent::ClearRecipientList()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (Busy())
        return E_FAIL;
    recipients_.clear();
    flags_ &= ~kRecipientsAdded;
    return S_OK;
}

HRESULT CFaxAgent::AddRecipient(const BSTR& strNumber)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (Busy())
        return E_FAIL;
    std::wstring kept;
    if (strNumber.isNull() || !CheckRecipientNumber(strNumber.str(), &kept))
        return E_INVALIDARG;
    recipients_.push_back(std::move(kept));
    flags_ |= kRecipientsAdded;
    return S_OK;
}

// A name or password longer than the stored 259 characters is refused rather than cut.
HRESULT CFaxAgent::SetCredentials(const BSTR& bstrName, const BSTR& bstrPass, LONG bGroup)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (Busy())
        return E_FAIL;
    if (bstrName.isNull() || bstrPass.isNull() || bstrName.length() > kNameLimit ||
        bstrPass.length() > kNameLimit)
        return E_INVALIDARG;
    userName_ = bstrName.str();
    password_ = bstrPass.str();
    group_ = bGroup != 0;
    return S_OK;
}

HRESULT CFaxAgent::StartSending(LONG bHighQuality)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!(flags_ & kRecipientsAdded) || !(flags_ & kFaxHeld) || Busy() || sendWorker_.IsRunning())
        return E_FAIL;
    highQuality_ = bHighQuality != 0;
    flags_ |= kBusy;
    Self()->AddRef(); // the run's, let go at its end
    if (!sendWorker_.Start()) {
        Self()->Release();
        flags_ &= ~kBusy;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CFaxAgent::CancelSending()
{
    if (!sendWorker_.IsRunning()) {
        plat::trace(L"No sending is on.");
        return E_FAIL;
    }
    sendWorker_.Cancel();
    return S_OK;
}

HRESULT CFaxAgent::DestroySelectedFax()
{
    std::wstring printer;
    ULONG id = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (Busy())
            return E_FAIL;
        printer = printerName_;
        id = faxId_;
    }
    std::string request(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_DELETE_FAX);
    faxpipe::PutU32(request, 4, id);
    const HRESULT hr = CallPrinterFaxRelay(printer, request.data(), reply.data(), kRequestTimeoutMs);
    if (SUCCEEDED(hr)) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        flags_ &= ~kFaxHeld;
    }
    return hr;
}

HRESULT CFaxAgent::HideUI(LONG bHide)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    hideUi_ = bHide != 0;
    return S_OK;
}

HRESULT CFaxAgent::GetConnection(const BSTR& strPrinterName, LONG* pbNetwork, BSTR* pbstrAddressOrName)
{
    if (pbNetwork)
        *pbNetwork = 0;
    if (pbstrAddressOrName)
        *pbstrAddressOrName = nullptr;
    if (!pbNetwork || !pbstrAddressOrName)
        return E_INVALIDARG;
    std::string request(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_GET_PORT_INFO);
    if (HRESULT hr =
            CallPrinterPortPipe(strPrinterName.str(), request.data(), reply.data(), kRequestTimeoutMs);
        FAILED(hr))
        return hr;
    const PortInfoReply info = ReadPortInfoReply(reply);
    *pbNetwork = info.network ? 1 : 0;
    if (!info.address.empty())
        *pbstrAddressOrName = info.address;
    return S_OK;
}

HRESULT CFaxAgent::SetConnection(const BSTR& strPrinterName, LONG bNetwork, const BSTR& strAddressOrName)
{
    if (bNetwork != 0 && strAddressOrName.str().empty())
        return E_INVALIDARG;
    std::string request(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_SET_PORT_INFO);
    if (bNetwork != 0)
        faxpipe::PutText16(request, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize,
                           strAddressOrName.str());
    return CallPrinterPortPipe(strPrinterName.str(), request.data(), reply.data(), kRequestTimeoutMs);
}

HRESULT CFaxAgent::CheckConnection(const BSTR& strPrinterName, LONG bNetwork, const BSTR& strAddressOrName)
{
    if (strAddressOrName.isNull() || (bNetwork != 0 && strAddressOrName.str().empty()))
        return E_INVALIDARG;
    std::string request(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_CHECK_CONNECTION);
    faxpipe::PutU32(request, 4, bNetwork != 0 ? 1 : 0);
    if (bNetwork != 0)
        faxpipe::PutText16(request, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize,
                           strAddressOrName.str());
    return CallPrinterFaxRelay(strPrinterName.str(), request.data(), reply.data(), kRequestTimeoutMs);
}

HRESULT CFaxAgent::GetDriverDefaults(BSTR* pbstrDriverName, BSTR* pbstrPortName)
{
    if (!pbstrDriverName && !pbstrPortName)
        return E_INVALIDARG;
    if (pbstrDriverName)
        *pbstrDriverName = kFaxAgentDriverName;
    if (pbstrPortName)
        *pbstrPortName = kFaxAgentPortName;
    return S_OK;
}

HRESULT CFaxAgent::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return plat::com::ConnectionPoint::enumerate({&agent2Events_, &agentEvents_}, points);
}

HRESULT CFaxAgent::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    return plat::com::ConnectionPoint::find({&agent2Events_, &agentEvents_}, riid, point);
}

void CFaxAgent::Fire(DISPID id, std::initializer_list<plat::com::Variant> args) const
{
    agentEvents_.fire(id, args);
    agent2Events_.fire(id, args);
}

unsigned CFaxAgent::Flags() const
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return flags_;
}

std::wstring CFaxAgent::PrinterName() const
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return printerName_;
}

std::wstring CFaxAgent::PortName() const
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return portName_;
}

std::wstring CFaxAgent::ServerName() const
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return serverName_;
}

std::vector<std::wstring> CFaxAgent::Recipients() const
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return recipients_;
}

ULONG CFaxAgent::EndMarkerJob() const
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return endMarkerJob_;
}

void CFaxAgent::SetEndMarkerJob(ULONG job)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    endMarkerJob_ = job;
}

ULONG CFaxAgent::FaxId() const
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return faxId_;
}

void CFaxAgent::SetHeldFax(ULONG faxId)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    faxId_ = faxId;
    if (faxId != 0)
        flags_ |= kFaxHeld;
}

} // namespace faxagent
