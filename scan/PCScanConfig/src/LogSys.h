// The configuration server's system trace: one line "[Tav_QVR_SYS] : " + text.
#pragma once

#include <string>

namespace PCScanConfig {

// Writes the line to the trace.
void LogSys(const std::wstring& text);

} // namespace PCScanConfig
