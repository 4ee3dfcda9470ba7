#include "deviceio/HTTPClient.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "DeviceIO/DeviceFetch.h"
#include "DeviceIO/HttpReply.h"
#include "ILoginMgr.h"
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "common/ILogger.h"
#include "common/XmlText.h"
#include "deviceio/ConfigDocumentForm.h"
#include "deviceio/DeviceIoLog.h"
#include "devicelist/NetworkAddress.h"
#include "localization/Localize.h"
#include "plat/replacefile.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "uimanager/IUIManagerServices.h"

namespace QVR::DeviceIO {

namespace {

constexpr const char* kAgent = "QVR";
constexpr std::uint32_t kRequestFlags = 0x04403100;
constexpr std::uint32_t kFlagPragmaNoCache = 0x00000100;
constexpr std::uint32_t kShortTimeoutMs = 4000;
constexpr std::uint32_t kLongTimeoutMs = 5000;

// Writes one line of the device I/O log (the debugger output while no logger is set). Never given
// credentials or request headers.
void logLine(const std::string& text)
{
    std::wstring line = L"HTTPClient: " + plat::fromUtf8(text);
    LoggerUse use;
    if (ILogger* logger = use.get())
        logger->Log(&g_logCompDevIo, 1, line);
    else
        plat::trace(std::wstring(deviceio::kLogComponent) + L": " + line);
}

// Overwrites a text before it is freed.
template <class S> void wipe(S& s)
{
    using Char = typename S::value_type;
    volatile Char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

// A request target with every byte that may not stand in one as it is percent-encoded.
std::string encodeTarget(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        bool plain = c > 0x20 && c < 0x7F && !std::strchr("\"<>\\^`{|}#", c);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Writes a file through a private file beside it, so a failure leaves the old one intact.
bool writeFileReplacing(const std::filesystem::path& target, const std::string& data)
{
    std::error_code ec;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    return plat::replaceFile(target, data, 0600);
}

} // namespace

// The root session: what a new request inherits.
struct HTTPClient::Session {
    std::string agent = kAgent;
};

// The connection to one host on port 80, with the credentials to send (none when the user is empty)
// and the log-in schemes the device's last challenge named.
struct HTTPClient::Connection {
    std::string host;
    std::string user;
    std::string password;
    unsigned schemes = 0;
    bool typed = false; // the user typed this log-in: kept once the device takes it
    ~Connection()
    {
        wipe(user);
        wipe(password);
    }
};

// What one request got back.
struct HTTPClient::Request {
    HttpReply reply;
};

// A client with no handle and an empty host.
HTTPClient::HTTPClient() = default;

// Closes whatever is still open.
HTTPClient::~HTTPClient()
{
    CloseAll();
}

// Takes the device's host, resolved to dotted IPv4 text where it can be.
int HTTPClient::Initialize(const std::wstring& host)
{
    std::wstring address = host;
    ResolveHostAddress(host, address);
    m_host = address;
    m_requestFlags = kRequestFlags;
    return 1;
}

// Opens the session, then the connection to the host without credentials.
int HTTPClient::Connect()
{
    m_internet = std::make_unique<Session>();
    std::string host = plat::toUtf8(m_host);
    if (!IsFetchHost(host)) {
        logLine("not a host name or address: \"" + host + "\"");
        m_connection.reset();
        return 0;
    }
    m_connection = std::make_unique<Connection>();
    m_connection->host = host;
    return 1;
}

// Reserved: does nothing.
int HTTPClient::Reserved(const std::wstring& path, std::vector<std::uint8_t>& bytes)
{
    (void)path;
    (void)bytes;
    return 1;
}

// Closes every handle that is open; true.
int HTTPClient::Disconnect()
{
    m_getRequest.reset();
    m_connection.reset();
    m_internet.reset();
    return 1;
}

// Closes the request, connection and session handles.
void HTTPClient::CloseAll()
{
    m_getRequest.reset();
    m_postRequest.reset();
    m_connection.reset();
    m_internet.reset();
}

// Sets or clears the long-time-out flag.
void HTTPClient::SetTimeoutFlag(bool flag)
{
    m_longTimeout = flag;
}

// 4000 ms for a device with the standard 1000 ms response time and no long-time-out flag, else 5000;
// a program without the UI manager's services reads a record of the standard response time.
std::uint32_t HTTPClient::RequestTimeoutMs() const
{
    DeviceData device;
    if (IUIManagerServices* ui = IUIManagerServices::Instance())
        ui->GetSelectedDevice(device);
    if (device.devicecaps.timeoutms == 1000 && !m_longTimeout)
        return kShortTimeoutMs;
    return kLongTimeoutMs;
}

// The request of a verb and path on the connection: the agent, the headers of the request flags
// and the credentials, bounded by the send and receive time-out: the connection must be made
// within it, no progress for that long ends the request, and the whole exchange (connect, send,
// receive) must end within three times it.
FetchRequest HTTPClient::RequestOf(const char* verb, const std::string& path, FetchLogin& login) const
{
    FetchRequest r;
    r.host = m_connection->host;
    r.method = verb;
    r.target = encodeTarget(path);
    r.agent = m_internet->agent;
    r.headers = {"Accept: */*"};
    if (m_requestFlags & kFlagPragmaNoCache)
        r.headers.push_back("Pragma: no-cache");
    r.headers.push_back("Expect:");
    if (!m_connection->user.empty()) {
        login.user = m_connection->user;
        login.password = m_connection->password;
        login.schemes = m_connection->schemes;
        r.login = &login;
    }
    const std::uint32_t ms = RequestTimeoutMs();
    r.bounds.connectMs = static_cast<long>(ms);
    r.bounds.idleMs = static_cast<long>(ms);
    r.bounds.totalMs = static_cast<long>(kDeadlineFactor * ms);
    r.bounds.maxBody = HttpReply::kMaxBody;
    return r;
}

// Sends a request with the 401 rounds: after a 401 before the third attempt it reconnects with the
// login manager's credentials and sends again. `extraHeaders` and `body` (POST only) go with each
// request. The last status; kNoRequest when no request could be opened, kLoginEnded when no new
// connection came (or, with stopWhenCancelled, the user cancelled): everything is closed then;
// kNoReply when the exchange itself failed (logged under `label`).
int HTTPClient::Exchange(std::unique_ptr<Request>& slot, const char* verb, const std::string& target,
                         const std::vector<std::string>& extraHeaders, const std::string* body,
                         bool stopWhenCancelled, const char* label, int& attempt)
{
    for (;;) {
        slot.reset();
        if (!m_connection || !m_internet) {
            CloseAll();
            return kNoRequest;
        }
        FetchLogin login;
        FetchRequest request = RequestOf(verb, target, login);
        if (body) {
            request.headers.insert(request.headers.end(), extraHeaders.begin(), extraHeaders.end());
            request.body = *body;
        }
        slot = std::make_unique<Request>();
        FetchResult rc = DeviceFetch(request, slot->reply);
        wipe(login.password);
        if (rc.outcome == FetchOutcome::badRequest) {
            logLine(std::string(label) + ": not a device host or path");
            CloseAll();
            return kNoRequest;
        }
        if (!rc.ok()) {
            logLine(std::string(label) + " " + target + ": " + rc.text);
            return kNoReply;
        }
        Request& r = *slot;
        int status = r.reply.Status();
        ++attempt;
        // The device took the log-in the user typed and answered with success: only now is it
        // stored (a refusal, 403, or a failure, 500, proves nothing of it).
        if (status >= 200 && status < 300 && m_connection && m_connection->typed) {
            m_connection->typed = false;
            if (ILoginMgr* keeper = g_loginMgr.load()) {
                std::wstring text;
                XmlText::SetTagValue(text, L"userid", plat::fromUtf8(m_connection->user));
                XmlText::SetTagValue(text, L"password", plat::fromUtf8(m_connection->password));
                keeper->KeepDeviceLogin(m_host, text);
                wipe(text);
            }
        }
        if (status == 401 && attempt < 3) {
            unsigned schemes = r.reply.Challenges();
            CloseAll();
            bool cancelled = false;
            if (!ConnectWithCredentials(attempt, cancelled) || (stopWhenCancelled && cancelled)) {
                CloseAll();
                return kLoginEnded;
            }
            if (m_connection)
                m_connection->schemes = schemes;
            continue;
        }
        return status;
    }
}

// A new session and a connection with the credentials the login manager gives for this attempt.
int HTTPClient::ConnectWithCredentials(int attempt, bool& cancelled)
{
    cancelled = false;
    m_internet = std::make_unique<Session>();
    if (attempt < 1)
        return 0;
    ILoginMgr* login = g_loginMgr.load();
    if (!login)
        return 1;
    // The second attempt asks the user; the others use the stored credentials.
    int silent = attempt == 2 ? 0 : 1;
    for (int ask = 0; ask < 2 && !m_connection; ++ask) {
        std::wstring text;
        long r = login->GetDeviceLogin(m_host, &text, silent); // keyed by the device contacted
        if (ask == 0)
            cancelled = r == 1;
        std::wstring user, password;
        XmlText::GetTagValue(text, L"userid", user);
        XmlText::GetTagValue(text, L"password", password);
        wipe(text);
        std::string host = plat::toUtf8(m_host);
        if (IsFetchHost(host)) {
            m_connection = std::make_unique<Connection>();
            m_connection->host = host;
            m_connection->user = plat::toUtf8(user);
            m_connection->password = plat::toUtf8(password);
            m_connection->typed = silent == 0 && r == 0;
        }
        wipe(password);
    }
    return m_connection ? 1 : 0;
}

// GET of a path into a byte vector. Each client holds its own request and reply, so one device's
// wait holds no other device's request.
int HTTPClient::Get(const std::wstring& path, std::vector<std::uint8_t>& bytes)
{
    return GetToBuffer(path, bytes, 0);
}

// GET of a path into a byte vector with a closing 0 byte; the body's length, 0 on failure.
int HTTPClient::GetToBuffer(const std::wstring& path, std::vector<std::uint8_t>& bytes, int attempt)
{
    std::string target = plat::toUtf8(path);
    if (target.empty() || target[0] != '/') {
        logLine("GET: not a device path");
        CloseAll();
        return 0;
    }
    int status = Exchange(m_getRequest, "GET", target, {}, nullptr, false, "GET", attempt);
    if (status < 0) {
        CloseAll();
        return 0;
    }
    if (status >= 400 || status < 100) {
        logLine("GET " + target + ": status " + std::to_string(status));
        CloseAll();
        return 0;
    }
    const std::string& body = m_getRequest->reply.Body();
    bytes.clear();
    bytes.reserve(body.size() + 1);
    bytes.insert(bytes.end(), body.begin(), body.end()); // one pass over the body, no zero-fill first
    bytes.push_back(0);
    int total = static_cast<int>(body.size());
    CloseAll();
    return total;
}

// The path to fetch for a Location on this host; false for another host, scheme or port.
bool HTTPClient::RedirectPath(const std::string& location, std::string& path) const
{
    return HttpReply::RedirectPath(location, m_connection ? m_connection->host : plat::toUtf8(m_host), path);
}

// GET of a path into the caller's heap buffer, and into a file when asked.
int HTTPClient::DownloadFile(const std::wstring& path, std::uint8_t** buffer, std::uint32_t* length,
                             bool toFile, const std::wstring& localPath, int attempt)
{
    if (buffer == nullptr || length == nullptr)
        return 0;
    std::string target = plat::toUtf8(path);
    if (target.empty() || target[0] != '/' || (toFile && localPath.empty())) {
        logLine("download: not a device path or no local path");
        CloseAll();
        return 0;
    }
    int hops = 0;
    for (;;) {
        int status = Exchange(m_getRequest, "GET", target, {}, nullptr, false, "download", attempt);
        if (status < 0) {
            CloseAll();
            return 0;
        }
        HttpReply& reply = m_getRequest->reply;
        if (status == 302 && !reply.Location().empty()) {
            std::string next;
            if (!RedirectPath(reply.Location(), next)) {
                logLine("download " + target + ": redirect to another host is not followed");
                CloseAll();
                return 0;
            }
            if (++hops > kMaxRedirects) {
                logLine("download " + target + ": too many redirects");
                CloseAll();
                return 0;
            }
            target = next;
            m_getRequest.reset();
            continue;
        }
        if (status >= 400 || status < 100) {
            logLine("download " + target + ": status " + std::to_string(status));
            CloseAll();
            return 0;
        }
        const std::string& body = reply.Body();
        if (toFile) {
            std::error_code ec;
            std::filesystem::create_directories(
                std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "IMG_DB", ec);
        }
        if (toFile && !writeFileReplacing(std::filesystem::path(plat::toUtf8(localPath)), body)) {
            logLine("download " + target + ": the local file cannot be written");
            CloseAll();
            return 0;
        }
        if (!body.empty()) {
            void* grown = std::realloc(*buffer, body.size());
            if (grown == nullptr) {
                CloseAll();
                return 0;
            }
            std::memcpy(grown, body.data(), body.size());
            *buffer = static_cast<std::uint8_t*>(grown);
        }
        *length = static_cast<std::uint32_t>(body.size());
        CloseAll();
        return 1;
    }
}

// The body of the current POST request as text.
void HTTPClient::ReadResponseToFile(std::wstring& reply)
{
    if (!m_postRequest)
        return;
    reply = plat::fromUtf8(m_postRequest->reply.Body());
}

namespace {

// Shows "Invalid username password" once a third 401 ended a POST.
void showInvalidLogin()
{
    std::wstring text = L"Invalid username password";
    std::wstring localized;
    if (Localize::Instance()->GetLocalizedString(text, localized))
        text = localized;
    if (IUIManagerServices* ui = IUIManagerServices::Instance())
        ui->ShowMessageBox(text, IUIManagerServices::kIconError, nullptr);
}

// The text with its blanks at both ends removed.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// True when a device's answer says it did not take what was posted: a result element, in any case
// and with any attributes, whose text is neither OK nor SUCCESS (a device answers
// "<Result>FAIL</Result>" with status 200), or a body whose only text is a failure word.
bool answerRefuses(const std::string& body)
{
    const std::string lower = plat::toLowerAscii(body);
    for (std::size_t open = lower.find("<result"); open != std::string::npos;
         open = lower.find("<result", open + 7)) {
        const std::size_t after = open + 7;
        if (after < lower.size() && lower[after] != '>' && lower[after] != '/' &&
            !std::isspace(static_cast<unsigned char>(lower[after])))
            continue; // another element, "<results>" say
        const std::size_t end = lower.find('>', after);
        if (end == std::string::npos)
            return true; // cut inside the element: no answer of the device
        if (lower[end - 1] == '/')
            return true; // an empty result
        const std::size_t close = lower.find("</result", end + 1);
        const std::string text = trimmed(body.substr(end + 1, close == std::string::npos ? std::string::npos
                                                                                         : close - end - 1));
        return !plat::equalsNoCaseAscii(text, "OK") && !plat::equalsNoCaseAscii(text, "SUCCESS");
    }
    // No result element: the text outside the tags.
    std::string text;
    bool inTag = false;
    for (char c : body) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            text += c;
    }
    text = trimmed(text);
    for (const char* word : {"FAIL", "FAILED", "FAILURE", "ERROR", "NG"})
        if (plat::equalsNoCaseAscii(text, word))
            return true;
    return false;
}

} // namespace

// Multipart POST of the configuration document, with the 401 rounds.
int HTTPClient::PostConfigDocument(const std::wstring& path, const std::wstring& document,
                                   std::wstring& reply, std::wstring& result, int attempt, bool readReply)
{
    XmlText::SetTagValue(result, L"cancel", L"FALSE");
    XmlText::SetTagValue(result, L"DisplayMsg", L"TRUE");
    std::string target = plat::toCodePage(path);
    std::string header = ConfigDocumentFormHeader();
    std::string body = ConfigDocumentFormBody(plat::toUtf8(document));
    if (target.empty() || target[0] != '/') {
        logLine("POST: not a device path");
        CloseAll();
        return 0;
    }
    int status = Exchange(m_postRequest, "POST", target, {header}, &body, true, "POST", attempt);
    if (status == kNoRequest || status == kLoginEnded) {
        if (status == kLoginEnded)
            XmlText::SetTagValue(result, L"cancel", L"TRUE");
        CloseAll();
        return 0;
    }
    if (status == kNoReply)
        status = 0;
    int ok = status == 200 ? 1 : 0;
    if (ok && readReply)
        ReadResponseToFile(reply);
    if (ok && m_postRequest && answerRefuses(m_postRequest->reply.Body())) {
        logLine("POST " + target + ": the device answered that it failed");
        ok = 0;
    } else if (!ok && status != 401) {
        logLine("POST " + target + ": status " + std::to_string(status));
    }
    if (!ok && status == 401 && attempt >= 3) {
        showInvalidLogin();
        XmlText::SetTagValue(result, L"DisplayMsg", L"FALSE");
    }
    CloseAll();
    return ok;
}

// POST of a ready-made body (text up to its first 0 byte) with a ready-made header line.
int HTTPClient::PostAddressBookCsv(const std::string& path, const std::string& header,
                                   const std::string& body, std::string& replyHolder, int attempt)
{
    (void)replyHolder;
    if (path.empty() || path[0] != '/') {
        logLine("POST: not a device path");
        CloseAll();
        return 0;
    }
    std::string text(body.c_str());
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < header.size()) {
        std::size_t end = header.find('\n', from);
        std::string line = header.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    int status = Exchange(m_postRequest, "POST", path, lines, &text, true, "POST", attempt);
    if (status == kNoRequest || status == kLoginEnded) {
        CloseAll();
        return 0;
    }
    int ok = status == 200 ? 1 : 0;
    if (ok && m_postRequest && answerRefuses(m_postRequest->reply.Body())) {
        logLine("POST " + path + ": the device answered that it failed");
        ok = 0;
    }
    if (!ok && status == 401 && attempt >= 3)
        showInvalidLogin();
    CloseAll();
    return ok;
}

} // namespace QVR::DeviceIO
