// The registration documents the configuration server sends to a device or hands to the scan
// program.
#pragma once

#include <string>

namespace PCScanConfig {

// Attribute text with the five XML special characters escaped.
std::wstring EscapeRequestValue(const std::wstring& value);
// The one-line fax-to-PC registration text of the device's fax credential entry (key compared
// ignoring case); empty without a list or an entry.
std::wstring BuildFaxAgentRequest(const std::wstring& deviceKey);

// What a device's answer to a registration said: accepted, refused, or no readable answer (the
// exchange counts as done for the spooler companion, yet no task is to be edited after it).
enum class RegistrationReply { Accepted, Refused, Unreadable };

// The scan-to-PC registration request ("UserPIN" only with a PIN text), lines ended LF CR.
std::wstring BuildScanToPcRegistrationXml(const std::wstring& userId, const std::wstring& pin,
                                          const std::wstring& uniqueId, const std::wstring& regiType);
// The USB form: user "LOCAL_USB" and the fixed unique id.
std::wstring BuildUsbScanToPcRegistrationXml(const std::wstring& regiType);
// The request asking who holds the device.
std::wstring BuildCurrentUserXml();
// The fax-to-PC registration request (type "ADD").
std::wstring BuildFaxToPcRegistrationXml(const std::wstring& userId, const std::wstring& uniqueId);
// The fax-to-PC options: on, no printing at the device.
std::wstring BuildFaxToPcOptionXml();

// "//S2PC_Regi": its Result (into result) read as every reader reads it: accepted (a word holding
// "OK"), refused (a refusal or "NOT_EXIST"), or a word no device is known to give (Unreadable:
// nothing concluded, the instance id not taken); else a non-empty InstanceID replaces instanceId.
RegistrationReply ReadScanRegistrationReply(const std::wstring& reply, std::wstring& instanceId,
                                            std::wstring& result);
// "//F2PC_Regi": its Result read as every reader reads it; when it holds "OK" a present InstanceID
// replaces instanceId.
RegistrationReply ReadFaxRegistrationReply(const std::wstring& reply, std::wstring& instanceId);
// "//F2PC_Opt": false only for a Result other than "SUCCESS".
bool ReadFaxOptionReply(const std::wstring& reply);
// "Current_User" of "//S2PC_Regi" into currentUser when present; false when the reply does not parse.
bool ReadCurrentUserReply(const std::wstring& reply, std::wstring& currentUser);

} // namespace PCScanConfig
