// What the port monitor and faxportd keep of a print job between its runs: one file of each kind for
// a job, named after its printer and id, in a folder of that kind below the ports' data folder. The
// monitor keeps the job's hand-off (the fax the fax server stored for it) and, while the job is held
// awaiting its fax's outcome, what it awaits; faxportd its run count and the end kept for the
// scheduler's next print of it. faxportd's sweep releases a held job whose end is kept or whose
// outcome is awaited, and drops every file of jobs gone from the scheduler. A port keeps each open
// compound fax too, named after the port and its header's job, until the compound ends: the port's
// next start finds one its ended faxportd left open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace faxspool {

enum class Kept { Handoff, Runs, Outcome, Awaited, Compound };

// The folder of a kind of file.
std::filesystem::path KeptFolder(Kept kind);
// The file of that kind for the printer's job.
std::filesystem::path KeptFile(Kept kind, const std::wstring& printer, std::uint32_t jobId);
// The job a kept file is of, by its name; 0 for a name of no job (a file being written, or left
// unfinished by a process that ended).
std::uint32_t KeptJobId(const std::filesystem::path& file);
// The fax a hand-off names (its first line); 0 for none (a hand-off pending, a file not read).
std::uint32_t HandoffFax(const std::filesystem::path& file);

// What the port awaits of a job it let go of, held in the scheduler meanwhile: the device's outcome
// of its fax, or its user's choice in Fax Options.
enum class Awaits { Nothing, Device, User };
// Keeps what the port awaits of the printer's job (its scheduler uuid with it); false when it could
// not be kept.
bool KeepAwaited(const std::wstring& printer, std::uint32_t jobId, const std::wstring& uuid, Awaits what);
// What is kept as awaited of the job of that uuid; Nothing for none (or another job's).
Awaits KeptAwaited(const std::wstring& printer, std::uint32_t jobId, const std::wstring& uuid);
void DropAwaited(const std::wstring& printer, std::uint32_t jobId);
// The scheduler uuid a kept file of the kinds that name one (an end kept, an outcome awaited) was
// kept for; empty for none.
std::string KeptUuid(Kept kind, const std::filesystem::path& file);

} // namespace faxspool
