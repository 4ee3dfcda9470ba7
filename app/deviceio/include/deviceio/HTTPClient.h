// The HTTP client of the device I/O layer: one client per exchange, made on the caller's stack:
// Initialize, Connect, one request operation, Disconnect. A device that answers 401 is asked again
// with the stored credentials and then with those the user types (three rounds at most), in the
// scheme (Basic or Digest) its challenge named. Every request goes through the one bounded device
// exchange (DeviceIO/DeviceFetch.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/CriticalSection.h"
#include "deviceio/IHTTPDevice.h"

namespace QVR::DeviceIO {

struct FetchLogin;
struct FetchRequest;

class HTTPClient : public IHTTPDevice {
public:
    HTTPClient();
    ~HTTPClient() override;
    HTTPClient(const HTTPClient&) = delete;
    HTTPClient& operator=(const HTTPClient&) = delete;

    int Initialize(const std::wstring& host) override;
    int Connect() override;
    int Get(const std::wstring& path, std::vector<std::uint8_t>& bytes) override;
    int Reserved(const std::wstring& path, std::vector<std::uint8_t>& bytes) override;
    int Disconnect() override;

    // Sets or clears the long-time-out flag.
    void SetTimeoutFlag(bool flag);
    // The send and receive time-out in milliseconds that the next request gets.
    std::uint32_t RequestTimeoutMs() const;

    // GET of a path into *buffer (reallocated with realloc; the caller frees it) and *length; with
    // toFile the body is also kept in the file at localPath. Redirects are followed on the same host.
    int DownloadFile(const std::wstring& path, std::uint8_t** buffer, std::uint32_t* length, bool toFile,
                     const std::wstring& localPath, int attempt);
    // Multipart POST of the configuration document; sets "cancel" and "DisplayMsg" in `result`.
    // True when the device answered 200 with no Result that says it failed; `reply` gets the reply
    // text when readReply is set.
    int PostConfigDocument(const std::wstring& path, const std::wstring& document, std::wstring& reply,
                           std::wstring& result, int attempt, bool readReply);
    // POST of a ready-made body with a ready-made header line; true when the device answered 200
    // with no Result that says it failed. `replyHolder` is left as it is.
    int PostAddressBookCsv(const std::string& path, const std::string& header, const std::string& body,
                           std::string& replyHolder, int attempt);
    // The body of the current POST request as text.
    void ReadResponseToFile(std::wstring& reply);

    // The most redirects one download follows.
    static constexpr int kMaxRedirects = 10;
    // A request's whole exchange must end within this many of its send and receive time-outs.
    static constexpr std::uint32_t kDeadlineFactor = 3;

    struct Session;
    struct Connection;
    struct Request;

private:
    int ConnectWithCredentials(int attempt, bool& cancelled);
    int GetToBuffer(const std::wstring& path, std::vector<std::uint8_t>& bytes, int attempt);
    FetchRequest RequestOf(const char* verb, const std::string& path, FetchLogin& login) const;
    int Exchange(std::unique_ptr<Request>& slot, const char* verb, const std::string& target,
                 const std::vector<std::string>& extraHeaders, const std::string* body,
                 bool stopWhenCancelled, const char* label, int& attempt);

    // What Exchange gives in place of a status.
    static constexpr int kNoRequest = -1;
    static constexpr int kLoginEnded = -2;
    static constexpr int kNoReply = -3;
    void CloseAll();
    bool RedirectPath(const std::string& location, std::string& path) const;

    std::wstring m_host;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Session> m_internet;
    std::unique_ptr<Request> m_getRequest;
    std::unique_ptr<Request> m_postRequest;
    std::uint32_t m_requestFlags = 0;
    bool m_longTimeout = false;
};

} // namespace QVR::DeviceIO
