#include "DeviceIO/HTTPClient.h"

#include <cstdlib>
#include <cstring>

#include "DevIOTrace.h"
#include "DeviceIO/DeviceFetch.h"
#include "deviceio/ConfigDocumentForm.h"
#include "deviceio/PwrnapLibrary.h"
#include "plat/replacefile.h"
#include "plat/text.h"

namespace Alert::DevIO {

using QVR::DeviceIO::FetchRequest;
using QVR::DeviceIO::FetchResult;
using QVR::DeviceIO::HttpReply;

namespace {

// The longest path the text form takes (its buffer holds 260 characters with the terminator).
constexpr std::size_t kTextFormPath = 260;

// A request of the method and target to the host, bounded by the time-out: the connection and any
// pause within it, the whole exchange within the deadline factor's time-outs.
FetchRequest requestOf(const std::wstring& host, const char* method, const std::string& target, DWORD flags,
                       long timeoutMs, long deadlineFactor, std::size_t maxBody)
{
    FetchRequest r;
    r.host = plat::toUtf8(host);
    r.method = method;
    r.target = target;
    r.agent = "QVR";
    r.headers = {"Accept: */*"};
    if (flags & 0x100)
        r.headers.push_back("Pragma: no-cache");
    r.headers.push_back("Expect:");
    r.bounds.connectMs = timeoutMs;
    r.bounds.idleMs = timeoutMs;
    r.bounds.totalMs = deadlineFactor * timeoutMs;
    r.bounds.maxBody = maxBody;
    return r;
}

} // namespace

// No host, nothing open.
HTTPClient::HTTPClient() = default;

// Closes what is open.
HTTPClient::~HTTPClient()
{
    DisConnect();
}

// The host, flags and bounds; handles are each object's own.
HTTPClient::HTTPClient(const HTTPClient& other)
    : host_(other.host_), flags_(other.flags_), deadlineFactor_(other.deadlineFactor_),
      maxBody_(other.maxBody_)
{
}

// The host and flags; this object's handles are closed first.
HTTPClient& HTTPClient::operator=(const HTTPClient& other)
{
    if (this != &other) {
        DisConnect();
        postRequest_ = false;
        host_ = other.host_;
        flags_ = other.flags_;
        deadlineFactor_ = other.deadlineFactor_;
        maxBody_ = other.maxBody_;
    }
    return *this;
}

// Keeps the host and sets the flags.
int HTTPClient::Initialize(std::wstring host)
{
    qvrdevio::Trace trace(L"HTTPClient::Initialize");
    host_ = std::move(host);
    flags_ = kRequestFlags;
    return TRUE;
}

// The session, then a connection to the host's port 80 within the time-out (made and closed: each
// request makes its own).
int HTTPClient::Connect()
{
    qvrdevio::Trace trace(L"HTTPClient::Connect");
    internet_ = true;
    const std::string host = plat::toUtf8(host_);
    if (!QVR::DeviceIO::IsFetchHost(host) || !QVR::DeviceIO::ProbeConnect(host, 80, TimeoutOf()).ok()) {
        trace.Log(L"HTTPClient::Connect Failed- Cause of InternetConnect fail");
        return FALSE;
    }
    connection_ = true;
    return TRUE;
}

// Nothing to open.
int HTTPClient::ConnectWithAuth(int attempt)
{
    qvrdevio::Trace trace(L"HTTPClient::ConnectWithAuth");
    (void)attempt;
    return TRUE;
}

// Closes the GET request, the connection and the session.
int HTTPClient::DisConnect()
{
    qvrdevio::Trace trace(L"HTTPClient::DisConnect");
    getRequest_ = false;
    connection_ = false;
    internet_ = false;
    return TRUE;
}

// The program's bounds.
void HTTPClient::SetBounds(long deadlineFactor, std::size_t maxBody)
{
    deadlineFactor_ = deadlineFactor < 1 ? 1 : deadlineFactor;
    maxBody_ = maxBody;
}

// Whether the power-save library reports the device asleep.
long HTTPClient::TimeoutOf() const
{
    return PwrnapLibrary::Instance()->IsNetworkInPowerSave(host_) ? kPowerSaveTimeoutMs : kTimeoutMs;
}

// The next GET's time-out.
void HTTPClient::SetHttpTimeOuts()
{
    qvrdevio::Trace trace(L"HTTPClient::SetHttpTimeOuts");
    if (getRequest_)
        timeoutMs_ = TimeoutOf();
}

// Request, time-outs, send, status; the 401 rounds; everything closed afterwards.
bool HTTPClient::Fetch(const std::wstring& path, int attempt, Answer& answer)
{
    lastStatus_ = 0;
    if (!connection_)
        return false;
    const std::string target = plat::toUtf8(path);
    if (!QVR::DeviceIO::IsFetchTarget(target)) {
        connection_ = false;
        return false;
    }
    getRequest_ = true;
    SetHttpTimeOuts();
    const FetchResult sent = QVR::DeviceIO::DeviceFetch(
        requestOf(host_, "GET", target, flags_, timeoutMs_, deadlineFactor_, maxBody_), answer.reply);
    if (!sent.ok()) {
        // Nothing whole came: no status, no body.
        getRequest_ = false;
        connection_ = false;
        return false;
    }
    lastStatus_ = answer.reply.Status();
    DisConnect();
    if (lastStatus_ == 401 && attempt < 2) {
        // No credentials are sent: the repeated request finds no connection.
        ConnectWithAuth(attempt + 1);
        return Fetch(path, attempt + 1, answer);
    }
    return true;
}

// Only a 200 answer, whole, replaces the file.
bool HTTPClient::SaveBody(const Answer& answer, const std::wstring& file)
{
    return answer.reply.Status() == 200 && plat::replaceFile(plat::toUtf8(file), answer.reply.Body());
}

// The body into the caller's buffer and, when asked, into the file.
int HTTPClient::Get(std::wstring path, wchar_t*& result, DWORD& returned, int toFile, std::wstring fileOutput,
                    int attempt)
{
    qvrdevio::Trace trace(L"HTTPClient::Get(CString path,LPTSTR& result,DWORD& dwReturned,BOOL bFile,CString "
                          L"fileOutput, int count)");
    Answer answer;
    if (!Fetch(path, attempt, answer))
        return FALSE;
    const std::string& body = answer.reply.Body();
    if (toFile && !SaveBody(answer, fileOutput)) {
        trace.Log(lastStatus_ == 200 ? L"HTTPClient::Get- File Open Failed"
                                     : L"HTTPClient::Get- No document: the file is kept");
        return FALSE;
    }
    void* grown = std::realloc(result, body.size() + sizeof(wchar_t));
    if (grown == nullptr)
        return FALSE;
    std::memcpy(grown, body.data(), body.size());
    std::memset(static_cast<char*>(grown) + body.size(), 0, sizeof(wchar_t));
    result = static_cast<wchar_t*>(grown);
    returned = static_cast<DWORD>(body.size());
    return TRUE;
}

// The byte form with the first attempt.
DWORD HTTPClient::Get(std::wstring path, BYTE*& buffer)
{
    return Get(std::move(path), buffer, 0);
}

// The body into a new byte array.
DWORD HTTPClient::Get(std::wstring path, BYTE*& buffer, int attempt)
{
    qvrdevio::Trace trace(L"HTTPClient::Get(CString path,BYTE*& buffer,int count)");
    Answer answer;
    if (!Fetch(path, attempt, answer))
        return 0;
    const std::string& body = answer.reply.Body();
    buffer = new BYTE[body.size()];
    std::memcpy(buffer, body.data(), body.size());
    return static_cast<DWORD>(body.size());
}

// The body read as UTF-16LE text into a new wide-character array.
DWORD HTTPClient::Get(std::wstring path, wchar_t*& text, int attempt)
{
    qvrdevio::Trace trace(L"HTTPClient::Get(CString path,LPTSTR& buffer,int count)");
    if (path.size() >= kTextFormPath) {
        trace.Log(L"HTTPClient::Get- path too long");
        return 0;
    }
    Answer answer;
    if (!Fetch(path, attempt, answer))
        return 0;
    const std::string& body = answer.reply.Body();
    const std::wstring wide = plat::fromUtf16LeBytes(body);
    text = new wchar_t[wide.size() + 1];
    std::memcpy(text, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    return static_cast<DWORD>(body.size());
}

// Nothing to do.
int HTTPClient::Put(std::wstring& first, std::wstring& second)
{
    qvrdevio::Trace trace(L"HTTPClient::Put");
    (void)first;
    (void)second;
    return TRUE;
}

// The form, one exchange, the status; the 401 rounds end in FALSE.
int HTTPClient::POST(std::wstring path, std::wstring& document, std::wstring& extra, int attempt)
{
    qvrdevio::Trace trace(L"HTTPClient::POST");
    lastStatus_ = 0;
    const std::string target = plat::toCodePage(path);
    const std::string body = QVR::DeviceIO::ConfigDocumentFormBody(plat::toCodePage(document));
    if (!connection_)
        return FALSE;
    if (!QVR::DeviceIO::IsFetchTarget(target)) {
        connection_ = false;
        return FALSE;
    }
    postRequest_ = true;
    FetchRequest request = requestOf(host_, "POST", target, flags_, TimeoutOf(), deadlineFactor_, maxBody_);
    request.headers.push_back(QVR::DeviceIO::ConfigDocumentFormHeader());
    request.body = body;
    HttpReply reply;
    const FetchResult sent = QVR::DeviceIO::DeviceFetch(request, reply);
    lastStatus_ = sent.ok() ? reply.Status() : 0;
    postRequest_ = false;
    DisConnect();
    if (lastStatus_ == 401 && attempt < 2) {
        ConnectWithAuth(attempt + 1);
        return POST(std::move(path), document, extra, attempt + 1);
    }
    return lastStatus_ == 200 ? TRUE : FALSE;
}

} // namespace Alert::DevIO
