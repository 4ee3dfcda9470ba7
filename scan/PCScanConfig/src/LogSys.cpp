#include "LogSys.h"

#include "plat/trace.h"

namespace PCScanConfig {

// The prefixed line.
void LogSys(const std::wstring& text)
{
    plat::trace(L"[Tav_QVR_SYS] : " + text);
}

} // namespace PCScanConfig
