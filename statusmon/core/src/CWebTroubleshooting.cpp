// The web troubleshooting client.
#include "statusmon/CWebTroubleshooting.h"

#include <curl/curl.h>

#include <fstream>

#include "UserLog.h"
#include "common/XmlText.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "statusmon/FetchFolder.h"

namespace {

// The bounds of one post.
constexpr long kConnectTimeoutMs = 10000;
constexpr long kTotalTimeoutMs = 30000;
constexpr std::size_t kMaxAnswer = 4 * 1024 * 1024;

// Appends a received piece, up to the bound.
size_t takePiece(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<std::string*>(user);
    const size_t n = size * count;
    if (body->size() + n > kMaxAnswer)
        return 0;
    body->append(data, n);
    return n;
}

// Whether a model name can name a file of the process's folder.
bool plainFileName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." && name.find(L'/') == std::wstring::npos &&
           name.find(L'\0') == std::wstring::npos;
}

} // namespace

CWebTroubleshooting::CWebTroubleshooting() : m_pParser(std::make_unique<CWebTSXMLParser>()) {}

CWebTroubleshooting::~CWebTroubleshooting()
{
    StopWTSThread();
}

// The request document in its fixed layout, the values escaped.
int CWebTroubleshooting::MakePostData(const std::wstring& model, const std::wstring& statusElement,
                                      const std::wstring& generalElement, const std::wstring& language,
                                      const std::wstring& serial, int x, int y, const std::wstring& firmware,
                                      std::wstring& document)
{
    if (!ReceiveFromServer(model)) {
        SMLOG(L"Failed to make post data to server.");
        return 0;
    }
    if (statusElement.empty() || language.empty()) {
        SMLOG(L"Mandatory parameter is null.");
        return 0;
    }
    const std::wstring tabs7(7, L'\t');
    document = L"<TroubleshootingRequest>\n" + std::wstring(6, L'\t') +
               L"    <ModelName isRequestKey=\"TRUE\">" + XmlText::Escape(model) + L"</ModelName>\n" + tabs7 +
               L"<StatusElement>" + XmlText::Escape(statusElement) + L"</StatusElement>\n" + tabs7 +
               L"<GeneralStatusElement>" + XmlText::Escape(generalElement) + L"</GeneralStatusElement>\n" +
               tabs7 + L"<Language>" + XmlText::Escape(language) + L"</Language>\n" + tabs7 +
               L"<PrinterSerialNumber>" + XmlText::Escape(serial) + L"</PrinterSerialNumber>\n" + tabs7 +
               L"<MainScreenResolution X=\"" + std::to_wstring(x) + L"\" Y=\"" + std::to_wstring(y) +
               L"\"/>\n" + tabs7 + L"<FirmwareVersion>" + XmlText::Escape(firmware) +
               L"</FirmwareVersion>\n" + tabs7 + L"</TroubleshootingRequest>";
    return 1;
}

// "<model>_TS.XML" in the process's own folder.
int CWebTroubleshooting::ReceiveFromServer(const std::wstring& model)
{
    if (!plainFileName(model)) {
        SMLOG(L"Model name is INVALID IN ReceiveFromServer().");
        return 0;
    }
    const std::filesystem::path folder = FetchFolder();
    if (folder.empty())
        return 0;
    m_strResultFile = plat::fromUtf8((folder / (plat::toUtf8(model) + "_TS.XML")).string());
    return 1;
}

// The configured server; none by default.
std::wstring CWebTroubleshooting::ServerHost()
{
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QVR\\Brisel") != ERROR_SUCCESS)
        return {};
    return key.getString(L"WebTSServer").value_or(L"");
}

// The body as sent: the document in UTF-8 without a terminator.
std::string CWebTroubleshooting::RequestBody(const std::wstring& document)
{
    return plat::toUtf8(document);
}

// One POST "/TS/TS.aspx" over HTTP/1.0 with the service's agent and the text/xml type.
bool CWebTroubleshooting::Post(const std::wstring& host, int port, const std::wstring& document,
                               std::string* body, long* status)
{
    if (host.empty())
        return false;
    CURL* curl = curl_easy_init();
    if (!curl) {
        SMLOG(L"InternetOpen Error : %d", 0);
        return false;
    }
    std::string h = plat::toUtf8(host);
    if (h.find(':') != std::string::npos && h.front() != '[')
        h = "[" + h + "]";
    const std::string url = "http://" + h + ":" + std::to_string(port) + "/TS/TS.aspx";
    const std::string payload = RequestBody(document);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
    std::string ignored;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "WebTroubleshootingService");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, takePiece);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body ? body : &ignored);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    const CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        SMLOG(L"HttpSendRequest Error : %d", static_cast<int>(rc));
        return false;
    }
    if (status)
        *status = code;
    return true;
}

// The post of a new error, its answer not read.
int CWebTroubleshooting::SendErrorLog(const std::wstring& host, int port, const std::wstring& document)
{
    return Post(host, port, document, nullptr, nullptr) ? 1 : 0;
}

// The post whose 2xx answer becomes the answer file; another status stores nothing.
int CWebTroubleshooting::RequestToServer(const std::wstring& host, int port, const std::wstring& document)
{
    std::string body;
    long status = 0;
    if (!Post(host, port, document, &body, &status))
        return 0;
    if (status < 200 || status > 299) {
        SMLOG(L"RequestToServer: the server answered %d", static_cast<int>(status));
        return 0;
    }
    if (m_strResultFile.empty())
        return 0;
    std::ofstream out(plat::toUtf8(m_strResultFile), std::ios::binary | std::ios::trunc);
    if (!out.write(body.data(), static_cast<std::streamsize>(body.size()))) {
        SMLOG(L"CreateFile() is failed, GetLastError() = %d", 0);
        return 0;
    }
    m_bServerResponse = 1;
    return 1;
}

// The worker, once.
void CWebTroubleshooting::StartWTSThread(std::function<void()> worker)
{
    if (m_thread.joinable())
        return;
    m_bStop = false;
    m_thread = std::thread(std::move(worker));
}

// The worker's end.
void CWebTroubleshooting::StopWTSThread()
{
    m_bStop = true;
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}
