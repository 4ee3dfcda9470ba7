#include "HTTPClient.h"

#include "DeviceIO/DeviceFetch.h"
#include "deviceio/ConfigDocumentForm.h"
#include "devicelist/NetworkAddress.h"

#include <plat/text.h>

namespace QVR::DeviceIO {
inline namespace ConfigServer {

HTTPClient::~HTTPClient()
{
    Disconnect();
}

// The name's or address's dotted IPv4 address when it resolves.
int HTTPClient::Initialize(const std::wstring& host)
{
    std::wstring address;
    host_ = SUCCEEDED(ResolveHostAddress(host, address)) ? address : host;
    requestFlags_ = kRequestFlags;
    return 1;
}

// The session and the connection are the next upload's to make.
bool HTTPClient::Connect()
{
    Disconnect();
    connected_ = !host_.empty();
    return connected_;
}

// One bounded exchange: the upload and the device's answer.
bool HTTPClient::PostConfigDocument(const std::wstring& path, const std::wstring& document,
                                    std::wstring& reply, int, bool readReply)
{
    const std::string target = plat::toCodePage(path);
    const std::string body = QVR::DeviceIO::ConfigDocumentFormBody(plat::toUtf8(document));
    const bool connected = connected_;
    // Another upload needs Connect again.
    Disconnect();
    if (!connected || !IsFetchTarget(target))
        return false;
    FetchRequest request;
    request.host = plat::toUtf8(host_);
    request.method = "POST";
    request.target = target;
    request.agent = "QVR";
    request.headers = {QVR::DeviceIO::ConfigDocumentFormHeader(), "Accept: */*"};
    if (requestFlags_ & 0x100)
        request.headers.push_back("Pragma: no-cache");
    request.headers.push_back("Expect:");
    request.body = body;
    request.bounds.connectMs = kTimeoutMs;
    request.bounds.idleMs = kTimeoutMs;
    request.bounds.totalMs = kDeadlineMs;
    request.bounds.maxBody = kMaxReplyBytes;
    HttpReply answer;
    if (!DeviceFetch(request, answer).ok() || answer.Status() != 200)
        return false;
    if (readReply) {
        const std::size_t end = answer.Body().find('\0');
        reply = plat::fromUtf8(answer.Body().substr(0, end));
    }
    return true;
}

int HTTPClient::Disconnect()
{
    connected_ = false;
    return 1;
}

} // namespace ConfigServer
} // namespace QVR::DeviceIO
