#include "mail/SmtpClient.h"

#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <openssl/evp.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <ctime>
#include <fstream>
#include <string_view>
#include <vector>

#include "plat/resolve.h"

namespace {

// Frees a libcurl list.
struct SList {
    curl_slist* list = nullptr;
    ~SList() { curl_slist_free_all(list); }
    // Appends a copy of the line.
    void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

// Whether the text is a host name or IPv4 address text: letters, digits, "-", "." only.
bool plainHost(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '.'))
            return false;
    return true;
}

// Whether an address is 127.0.0.0/8 or ::1.
bool loopbackAddress(const plat::ResolvedAddress& a)
{
    if (a.family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&a.address);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (a.family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&a.address);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return false;
}

// A header value on one line: line breaks and other control characters become blanks.
std::string oneLine(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return out;
}

// An address without what could end it or open another: no angle brackets, blanks or controls.
std::string plainAddress(const std::string& address)
{
    std::string out;
    for (char c : address)
        if (static_cast<unsigned char>(c) > 0x20 && c != '<' && c != '>' && c != 0x7f)
            out += c;
    return out;
}

// A header text as an encoded word when it is not plain printable ASCII.
std::string headerText(const std::string& text)
{
    const std::string line = oneLine(text);
    bool plain = true;
    for (char c : line)
        if (static_cast<unsigned char>(c) >= 0x7f || c == '"')
            plain = false;
    if (plain)
        return line;
    std::vector<unsigned char> out(4 * ((line.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(line.data()),
                                  static_cast<int>(line.size()));
    return "=?UTF-8?B?" + std::string(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(n)) +
           "?=";
}

// The date header's text of now as a mail date is written (RFC 5322): English names of the day and
// month whatever the user's locale, in UTC.
std::string dateText()
{
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday % 7], tm.tm_mday,
                  kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Drops what the server answers.
std::size_t discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

// What the session's commands and answers showed: whether an AUTH went out, and each recipient
// the server refused with its answer.
struct Watch {
    bool authSent = false;
    std::string pendingRecipient; // the RCPT TO waiting for its answer
    std::vector<std::string> refused;
};

// The address of a "RCPT TO:<address>" line.
std::string recipientOf(std::string_view line)
{
    const std::size_t open = line.find('<'), close = line.rfind('>');
    return open == std::string_view::npos || close == std::string_view::npos || close < open
               ? std::string()
               : std::string(line.substr(open + 1, close - open - 1));
}

// Notes the AUTH command, and the answer to each RCPT TO (one command waits for its answer).
int watchCommands(CURL*, curl_infotype type, char* data, std::size_t size, void* user)
{
    auto* watch = static_cast<Watch*>(user);
    const std::string_view line(data, size);
    if (type == CURLINFO_HEADER_OUT) {
        if (line.rfind("AUTH ", 0) == 0)
            watch->authSent = true;
        if (line.rfind("RCPT TO:", 0) == 0)
            watch->pendingRecipient = recipientOf(line);
    } else if (type == CURLINFO_HEADER_IN && !watch->pendingRecipient.empty() && line.size() >= 3) {
        if (line[0] != '2') {
            std::string answer(line);
            while (!answer.empty() && (answer.back() == '\r' || answer.back() == '\n'))
                answer.pop_back();
            watch->refused.push_back(watch->pendingRecipient + " (" + answer + ")");
        }
        watch->pendingRecipient.clear();
    }
    return 0;
}

} // namespace

// The server and port; the user's login comes later.
SmtpClient::SmtpClient(std::string host, int port) : host_(std::move(host)), port_(port)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

// The password does not outlive the client.
SmtpClient::~SmtpClient()
{
    volatile char* p = password_.data();
    for (std::size_t i = 0; i < password_.size(); ++i)
        p[i] = 0;
}

// Both bounds.
void SmtpClient::SetTimeouts(long connectMs, long readMs)
{
    connectMs_ = connectMs;
    readMs_ = readMs;
}

// The login of the following calls.
void SmtpClient::SetLogin(const std::string& user, const std::string& password)
{
    user_ = user;
    password_ = password;
}

// A session without login.
bool SmtpClient::VerifyConnection()
{
    return Run(false, nullptr);
}

// A session with the login.
bool SmtpClient::VerifyLogin()
{
    return Run(true, nullptr);
}

// A session with the login (when one is set) that sends the mail.
bool SmtpClient::Send(const SmtpMessage& message)
{
    return Run(!user_.empty(), &message);
}

// "a (answer), b (answer)".
std::string SmtpClient::RefusedText() const
{
    std::string text;
    for (const std::string& r : refused_)
        text += (text.empty() ? "" : ", ") + r;
    return text;
}

// Every address of the host is a loopback one.
bool SmtpClient::IsLoopbackHost(const std::string& host)
{
    std::vector<plat::ResolvedAddress> found;
    if (!plainHost(host) || plat::resolveHost(host, AF_UNSPEC, found) != 0 || found.empty())
        return false;
    for (const plat::ResolvedAddress& a : found)
        if (!loopbackAddress(a))
            return false;
    return true;
}

// One bounded session; the host is pinned to the address the transport rule was decided for.
bool SmtpClient::Run(bool login, const SmtpMessage* message)
{
    lastError_.clear();
    refused_.clear();
    if (!plainHost(host_)) {
        lastError_ = "the server name holds characters a host name cannot";
        return false;
    }
    if (login && user_.empty()) {
        lastError_ = "no login name";
        return false;
    }
    std::vector<plat::ResolvedAddress> found;
    const int rc = plat::resolveHost(host_, AF_INET, found);
    if (rc != 0 || found.empty()) {
        lastError_ = "the server name does not resolve: " + plat::resolveErrorText(rc);
        return false;
    }
    const bool loopback = loopbackAddress(found.front());
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        lastError_ = "no mail session";
        return false;
    }
    SList pin;
    pin.add(host_ + ":" + std::to_string(port_) + ":" + found.front().text);
    const std::string url = "smtp://" + host_ + ":" + std::to_string(port_);
    char error[CURL_ERROR_SIZE] = {};
    Watch watch;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_RESOLVE, pin.list);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs_);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, connectMs_ + readMs_);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, (readMs_ + 999) / 1000);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &watchCommands);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &watch);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    // STARTTLS when offered; a login leaves this computer only over TLS.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, login && !loopback ? CURLUSESSL_ALL : CURLUSESSL_TRY);
    // The certificates to trust in place of the system's (a test's own server).
    if (const char* trust = std::getenv("QVR_SMTP_CA_FILE"); trust && *trust)
        curl_easy_setopt(curl, CURLOPT_CAINFO, trust);
    if (login) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
    }
    SList recipients;
    SList headers;
    curl_mime* mime = nullptr;
    std::string from;
    if (message == nullptr) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
    } else {
        from = "<" + plainAddress(message->fromAddress) + ">";
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
        std::string toLine;
        for (const std::string& to : message->to) {
            recipients.add("<" + plainAddress(to) + ">");
            toLine += (toLine.empty() ? "" : ", ") + ("<" + plainAddress(to) + ">");
        }
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.list);
        // The mail goes to the recipients the server takes; the others are reported.
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
        headers.add("Date: " + dateText());
        headers.add("From: " +
                    (message->fromName.empty() ? "" : "\"" + headerText(message->fromName) + "\" ") + from);
        headers.add("To: " + toLine);
        headers.add("Subject: " + headerText(message->subject));
        for (const auto& [name, value] : message->headers)
            headers.add(oneLine(name) + ": " + headerText(value));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
        mime = curl_mime_init(curl);
        curl_mimepart* relatedPart = curl_mime_addpart(mime);
        curl_mime* related = curl_mime_init(curl);
        curl_mimepart* body = curl_mime_addpart(related);
        curl_mime_data(body, message->html.data(), message->html.size());
        curl_mime_type(body, "text/html; charset=utf-8");
        curl_mime_encoder(body, "quoted-printable");
        for (std::size_t i = 0; i < message->related.size(); ++i) {
            const SmtpInlineFile& f = message->related[i];
            curl_mimepart* part = curl_mime_addpart(related);
            if (!std::ifstream(f.file, std::ios::binary) ||
                curl_mime_filedata(part, f.file.c_str()) != CURLE_OK) {
                lastError_ = "the picture " + f.file.string() + " cannot be read";
                curl_mime_free(related);
                curl_mime_free(mime);
                curl_easy_cleanup(curl);
                return false;
            }
            curl_mime_type(part, f.mimeType.c_str());
            curl_mime_encoder(part, "base64");
            const std::string id = "Content-ID: <" + plainAddress(f.contentId) + ">";
            const std::string disposition =
                "Content-Disposition: inline; filename=\"" + plainAddress(f.file.filename().string()) + "\"";
            curl_slist* own = curl_slist_append(nullptr, id.c_str());
            own = curl_slist_append(own, disposition.c_str());
            curl_mime_headers(part, own, 1);
        }
        curl_mime_subparts(relatedPart, related);
        curl_mime_type(relatedPart, "multipart/related");
        for (const SmtpAttachment& a : message->attachments) {
            curl_mimepart* part = curl_mime_addpart(mime);
            if (!std::ifstream(a.file, std::ios::binary) ||
                curl_mime_filedata(part, a.file.c_str()) != CURLE_OK) {
                lastError_ = "the attachment " + a.file.string() + " cannot be read";
                curl_mime_free(mime);
                curl_easy_cleanup(curl);
                return false;
            }
            curl_mime_type(part, a.mimeType.c_str());
            curl_mime_encoder(part, "base64"); // its file name makes it an attachment
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    }
    const CURLcode r = curl_easy_perform(curl);
    refused_ = std::move(watch.refused);
    if (r != CURLE_OK)
        lastError_ = error[0] != '\0' ? error : curl_easy_strerror(r);
    else if (login && !watch.authSent)
        lastError_ = "the server offers no login";
    if (r != CURLE_OK && message != nullptr && !refused_.empty() && refused_.size() >= message->to.size())
        lastError_ = "the server refused every recipient: " + RefusedText();
    curl_mime_free(mime);
    curl_easy_cleanup(curl);
    return lastError_.empty();
}
