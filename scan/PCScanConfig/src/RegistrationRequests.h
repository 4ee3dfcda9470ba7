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

} // namespace PCScanConfig
