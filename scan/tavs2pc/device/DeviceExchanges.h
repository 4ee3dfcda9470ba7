// The documents the scan-to-PC program moves for a network device: the user's scan settings from
// the configuration server, the capability document, the user's selection and the application
// list, each device exchange one multipart POST with a 100-second time-out.
#pragma once

#include <plat/types.h>

#include <string>

namespace s2pcdevice {

// Seconds every device exchange may take.
constexpr int kExchangeTimeout = 100;

// The scan settings document of the device at `address` as UTF-8, empty when the configuration
// server cannot be had.
std::string GetWexScanProfileUTF8(const std::string& address);
// The device's capability document ("/QVR/CAP.XML"), empty after any failure.
std::string GetCapabilityXML(const std::string& address);
// Posts the application list to `postUrl` of `host`; the reply is only logged.
void SendAppList(const std::string& list, const std::string& host, const std::string& postUrl);
// Fetches the user's selection from `getUrl`, asking again every 500 ms while the device answers
// "not Implemented" (six times at most); E_FAIL when it never had the choice, else S_OK with the
// reply (empty after a failed exchange) in `selection`.
HRESULT RequestUserSelection(const std::string& host, const std::string& getUrl, std::string& selection);

} // namespace s2pcdevice
