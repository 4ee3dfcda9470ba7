#include "DeviceCommUtil.h"

#include "HTTPClient.h"
#include "LogSys.h"

namespace PCScanConfig {

bool DeviceCommUtil::PostToDevice(const std::wstring& host, const std::wstring& document, std::wstring& reply,
                                  const std::wstring& path)
{
    QVR::DeviceIO::HTTPClient http;
    http.Initialize(host);
    if (!http.Connect())
        return false;
    std::wstring answer;
    const bool ok = http.PostConfigDocument(path, document, answer, 0, true);
    if (ok)
        reply = answer;
    http.Disconnect();
    return ok;
}

// Each attribute value of these names replaced by "***".
std::wstring DeviceCommUtil::TraceableRequest(const std::wstring& document)
{
    std::wstring text = document;
    for (const wchar_t* name : {L" UserPIN=\"", L" UniqueID=\""}) {
        const std::wstring marker = name;
        for (std::size_t at = text.find(marker); at != std::wstring::npos; at = text.find(marker, at)) {
            const std::size_t start = at + marker.size();
            const std::size_t end = text.find(L'"', start);
            if (end == std::wstring::npos) {
                text.erase(start);
                text += L"***";
                break;
            }
            text.replace(start, end - start, L"***");
            at = start;
        }
    }
    return text;
}

RegistrationReply DeviceCommUtil::ExchangeScanRegistration(const std::wstring& host,
                                                           const std::wstring& document,
                                                           std::wstring& instanceId, std::wstring& result)
{
    LogSys(L"Start : DeviceCommUtil::RegisterUserScan2PC(..), xmldata ==== ");
    LogSys(TraceableRequest(document));
    std::wstring reply;
    if (!PostToDevice(host, document, reply)) {
        LogSys(L" Http request failed ..");
        return RegistrationReply::Unreadable;
    }
    LogSys(L"result data ==== ");
    LogSys(TraceableRequest(reply));
    const RegistrationReply r = ReadScanRegistrationReply(reply, instanceId, result);
    LogSys(L"End : DeviceCommUtil::RegisterUserScan2PC()");
    return r;
}

bool DeviceCommUtil::RegisterUserScan2PC(const std::wstring& host, const std::wstring& document,
                                         std::wstring& instanceId, std::wstring& result)
{
    return ExchangeScanRegistration(host, document, instanceId, result) != RegistrationReply::Refused;
}

bool DeviceCommUtil::CheckCurrentUser(const std::wstring& host, std::wstring& currentUser)
{
    std::wstring reply;
    if (!PostToDevice(host, BuildCurrentUserXml(), reply))
        return false;
    ReadCurrentUserReply(reply, currentUser);
    return true;
}

RegistrationReply DeviceCommUtil::ExchangeFaxRegistration(const std::wstring& host,
                                                          const std::wstring& userId,
                                                          const std::wstring& uniqueId,
                                                          std::wstring& instanceId)
{
    const std::wstring request = BuildFaxToPcRegistrationXml(userId, uniqueId);
    LogSys(L"Port = " + host + L",Registration data = " + TraceableRequest(request));
    std::wstring reply;
    if (!PostToDevice(host, request, reply)) {
        LogSys(L"Fax2PC Registration failed");
        return RegistrationReply::Unreadable;
    }
    LogSys(L"Registration resultdata = " + TraceableRequest(reply));
    const RegistrationReply r = ReadFaxRegistrationReply(reply, instanceId);
    if (r == RegistrationReply::Accepted)
        SendFaxToPcOption(host, BuildFaxToPcOptionXml());
    return r;
}

bool DeviceCommUtil::RegisterFaxToPc(const std::wstring& host, const std::wstring& userId,
                                     const std::wstring& uniqueId, std::wstring& instanceId)
{
    return ExchangeFaxRegistration(host, userId, uniqueId, instanceId) != RegistrationReply::Refused;
}

bool DeviceCommUtil::SendFaxToPcOption(const std::wstring& host, const std::wstring& document)
{
    std::wstring reply;
    return PostToDevice(host, document, reply) && ReadFaxOptionReply(reply);
}

} // namespace PCScanConfig
