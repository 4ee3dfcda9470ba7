// The configuration server's HTTP client: one multipart upload of a document to a page of a
// device's web server on port 80, the device's answer kept in memory. Every handle is closed after
// the upload, whatever the device answered. The upload is one bounded device exchange
// (DeviceIO/DeviceFetch.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace QVR::DeviceIO {
// Apart from the main program's device classes of the same names.
inline namespace ConfigServer {

class IHTTPDevice {
public:
    virtual int Initialize(const std::wstring& host) = 0;
    virtual bool Connect() = 0;
    virtual int Disconnect() = 0;

protected:
    ~IHTTPDevice() = default;
};

class HTTPClient : public IHTTPDevice {
public:
    HTTPClient() = default;
    ~HTTPClient();
    HTTPClient(const HTTPClient&) = delete;
    HTTPClient& operator=(const HTTPClient&) = delete;

    // Keeps the host, replaced by its dotted IPv4 address when it resolves; always 1.
    int Initialize(const std::wstring& host) override;
    // Opens the session and the connection; false when either cannot be made.
    bool Connect() override;
    // Uploads the document (UTF-8) to the path as the part "qvr_download"; true exactly when the
    // device answers 200. Then, with readReply, reply holds the answer decoded from UTF-8 up to its
    // first zero byte; otherwise reply is not touched. Needs Connect before each upload.
    bool PostConfigDocument(const std::wstring& path, const std::wstring& document, std::wstring& reply,
                            int attempt, bool readReply);
    // Closes whatever is open; always 1.
    int Disconnect() override;

    const std::wstring& Host() const { return host_; }

    // Request flags as the device's clients set them: no cache write, keep-alive, certificate
    // date and name not checked, no-cache pragma.
    static constexpr std::uint32_t kRequestFlags = 0x04403100;
    // Send and receive time-out of an upload; the connection must be made within it too.
    static constexpr long kTimeoutMs = 4000;
    // The whole exchange ends within this.
    static constexpr long kDeadlineMs = 3 * kTimeoutMs;
    // The longest answer taken; a longer one fails the upload.
    static constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

private:
    std::wstring host_;
    bool connected_ = false;
    std::uint32_t requestFlags_ = 0;
};

} // namespace ConfigServer
} // namespace QVR::DeviceIO
