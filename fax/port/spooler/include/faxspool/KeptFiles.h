// What the port monitor and faxportd keep of a print job between its runs: one file of each kind for
// a job, named after its printer and id, in a folder of that kind below the ports' data folder. The
// monitor keeps the job's hand-off (the fax the fax server stored for it); faxportd its run count and
// the end kept for the scheduler's next print of it, and its sweep drops all three for jobs gone from
// the scheduler.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace faxspool {

enum class Kept { Handoff, Runs, Outcome };

// The folder of a kind of file.
std::filesystem::path KeptFolder(Kept kind);
// The file of that kind for the printer's job.
std::filesystem::path KeptFile(Kept kind, const std::wstring& printer, std::uint32_t jobId);
// The job a kept file is of, by its name; 0 for a name of no job (a file being written).
std::uint32_t KeptJobId(const std::filesystem::path& file);
// The fax a hand-off names (its first line); 0 for none (a hand-off pending, a file not read).
std::uint32_t HandoffFax(const std::filesystem::path& file);

} // namespace faxspool
