// The registration exchanges with a network device: each request is posted to the device's
// registration page and its answer read. Nothing is kept between calls.
#pragma once

#include "RegistrationRequests.h"

#include <string>

namespace PCScanConfig {

class DeviceCommUtil {
public:
    static constexpr const wchar_t* kRegistrationPath = L"/QVR/ScanFaxToPC.cgi";

    // Posts the document to the device's page; true with the answer in reply when the device said
    // 200, else false and reply unchanged.
    static bool PostToDevice(const std::wstring& host, const std::wstring& document, std::wstring& reply,
                             const std::wstring& path = kRegistrationPath);
    // A scan-to-PC registration request: true when accepted ("ADD_OK", "DELETE_OK") and also when
    // no readable answer came, which leaves instanceId and result unchanged.
    static bool RegisterUserScan2PC(const std::wstring& host, const std::wstring& document,
                                    std::wstring& instanceId, std::wstring& result);
    // The same, telling a readable refusal from no readable answer.
    static RegistrationReply ExchangeScanRegistration(const std::wstring& host, const std::wstring& document,
                                                      std::wstring& instanceId, std::wstring& result);
    // Who holds the device: the answer's Current_User when it names one; true when the post succeeded.
    static bool CheckCurrentUser(const std::wstring& host, std::wstring& currentUser);
    // The fax-to-PC registration ("ADD"), then the options when accepted: true when accepted and
    // also when no readable answer came (instanceId unchanged then).
    static bool RegisterFaxToPc(const std::wstring& host, const std::wstring& userId,
                                const std::wstring& uniqueId, std::wstring& instanceId);
    // The same, telling a readable refusal from no readable answer.
    static RegistrationReply ExchangeFaxRegistration(const std::wstring& host, const std::wstring& userId,
                                                     const std::wstring& uniqueId, std::wstring& instanceId);
    // The options request; false for a failed post or an answer whose F2PC_Opt Result is not
    // "SUCCESS".
    static bool SendFaxToPcOption(const std::wstring& host, const std::wstring& document);

    // A request or an answer as it may be traced: the PIN and unique id values blanked out.
    static std::wstring TraceableRequest(const std::wstring& document);
};

} // namespace PCScanConfig
