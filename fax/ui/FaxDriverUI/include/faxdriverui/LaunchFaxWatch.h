// The start of the fax monitor for a fax print job: the program with the job id as eight
// upper-case hexadecimal digits and the printer name, each an argument of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace faxdrv {

inline constexpr wchar_t kDefaultFaxPrinter[] = L"CALDER PC Fax";

// Starts the program (nothing waits for it): its process id, or -1 with the failure traced. An
// empty printer name is "CALDER PC Fax".
int LaunchFaxWatch(const std::filesystem::path& program, std::uint32_t jobId, const std::wstring& printer);

} // namespace faxdrv
