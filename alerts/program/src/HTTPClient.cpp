#include "alertcore/HTTPClient.h"

#include "DeviceIO/HttpReply.h"
#include "alertbase/FunctionTrace.h"
#include "plat/text.h"

namespace Alert {

namespace {

constexpr const wchar_t* kGetTrace = L"HTTPClient::Get(CString path,LPTSTR& result,DWORD& dwReturned,BOOL "
                                     L"bFile,CString fileOutput, int count)";

} // namespace

// The alert program's deadline and body ceiling.
HTTPClient::HTTPClient()
{
    SetBounds(kDeadlineFactor, kMaxBodyBytes);
}

// The power-save library's answer for the host.
long HTTPClient::SetHttpTimeOuts()
{
    DevIO::HTTPClient::SetHttpTimeOuts();
    return TimeoutOf();
}

// One GET; a 302 with a Location on this device is followed up to the bound, a 401 ends in failure.
int HTTPClient::Get(const std::wstring& path, std::string& result, DWORD& returned, bool toFile,
                    const std::wstring& outputFile, int count)
{
    FunctionTrace trace(kGetTrace);
    if (!IsConnected())
        return 1;
    Answer answer;
    if (!Fetch(path, count, answer)) {
        trace.Log(LastStatus() == 0 ? L"HTTPClient::Get- HttpSendRequest Failed"
                                    : L"HTTPClient::Get- Authentication Fails");
        return 0;
    }
    const int attempt = count + 1;
    if (LastStatus() == 302) {
        const std::string& location = answer.reply.Location();
        std::string next;
        if (location.size() <= kMaxLocation &&
            QVR::DeviceIO::HttpReply::RedirectPath(location, plat::toUtf8(Host()), next)) {
            if (attempt > kMaxRedirects) {
                trace.Log(L"HTTPClient::Get- Too many redirects");
                return 0;
            }
            if (!Connect())
                return 0;
            return Get(plat::fromUtf8(next), result, returned, toFile, outputFile, attempt);
        }
    }
    // An error page or a cut transfer never takes a good file's place.
    if (toFile && !SaveBody(answer, outputFile)) {
        trace.Log(LastStatus() == 200 ? L"HTTPClient::Get- File Open Failed"
                                      : L"HTTPClient::Get- No document: the file is kept");
        return 0;
    }
    std::string& body = answer.reply.Body();
    returned = static_cast<DWORD>(body.size());
    result = std::move(body);
    return 1;
}

} // namespace Alert
