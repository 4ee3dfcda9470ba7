// The fax monitor FaxWatch: started for each fax print job with the job's id and printer, it hands
// the device account of the job's device mode to the fax port, waits until the port has finished
// the job, and opens the send dialog of FaxDialogs (beside the program, nowhere else) when the job
// asks for it; "-ShowJournal" opens the fax journal. Its waits go through the process's clock.
#pragma once

#include <plat/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace faxwatch {

inline constexpr wchar_t kDefaultPrinter[] = L"CALDER PC Fax";
inline constexpr wchar_t kDefaultPort[] = L"CALDER PC Fax Port";
inline constexpr DWORD kReplyTimeoutMs = 120000;
inline constexpr std::uint64_t kJobReadBudgetMs = 5000;
inline constexpr std::uint64_t kJobReadRetryMs = 50;
inline constexpr int kPollFailureBudget = 181;
inline constexpr std::uint64_t kPollRetryMs = 1000;
inline constexpr std::uint64_t kPollRunningMs = 5000;
// How long the port may fail to answer about the job before the user is told that it is still asked.
inline constexpr std::uint64_t kPortNoticeMs = 3000;

// What the user is told when the port could not be asked about the job to its end.
inline constexpr wchar_t kPortNotAskedText[] =
    L"The fax port could not be asked about the print job, so the fax cannot be sent. Please print the document "
    L"to the fax printer again.";

// What the user is told, within seconds, while the port could not be asked yet; the asks go on.
inline constexpr wchar_t kPortNotYetAskedText[] = L"The fax port does not answer about the print job yet. It "
                                                  L"is asked again for a while; the fax goes on as "
                                                  L"soon as the port answers.";

// Port job states of the job-information reply.
inline constexpr DWORD kJobNone = 0;
inline constexpr DWORD kJobRunning = 1;
inline constexpr DWORD kJobCompleted = 2;
inline constexpr DWORD kJobCompoundPart = 3;
// Flags word of the job's information block.
inline constexpr DWORD kJobNoDeliveryNotify = 0x1;
inline constexpr DWORD kJobAskBeforeSend = 0x2;
inline constexpr std::size_t kRecipientUnits = 750;

// What the command line asks.
struct Command {
    enum class Kind { Invalid, Journal, Job };
    Kind kind = Kind::Invalid;
    DWORD jobId = 0;
    std::wstring printer;
};
// The arguments behind the program: "-ShowJournal" in any letter case; else a hexadecimal job id and
// the printer's name (an argument of its own, or the rest of the first behind spaces; empty is
// "CALDER PC Fax"). A first argument that does not start with a hexadecimal number is invalid.
Command ParseCommand(const std::vector<std::string>& args);

// What the port answers about a job.
struct JobInfo {
    DWORD state = kJobNone;
    DWORD faxId = 0;
    DWORD flags = 0;
    std::wstring recipients; // numbers each ended by a zero, the list by a second one
};
// Reads the reply of the job-information request; false for a reply too short for its state, or
// for a completed job's block.
bool ReadJobInfoReply(std::string_view reply, JobInfo& info);

// What a test puts in place of the program's surroundings.
struct Hooks {
    // The folder FaxDialogs.so is loaded from; the program's own when empty.
    std::filesystem::path programFolder;
    // Runs before a dialog is opened (the program makes its Qt application there).
    std::function<void()> beforeDialog;
    // Each port exchange: its command, result and (for the job information) the state answered.
    std::function<void(DWORD command, HRESULT result, DWORD state)> onExchange;
    // Tells the user of a failure (the program shows a message box).
    std::function<void(const std::wstring& text)> tell;
    // Shows a notice while the monitor goes on (the program: a message box it does not wait for);
    // an empty text takes it down.
    std::function<void(const std::wstring& text)> notice;
    // Each wait between two asks of the port (the program serves its notice meanwhile); none: a sleep.
    std::function<void(std::uint64_t ms)> pause;
};

// The whole program: the exit code, always 0.
int RunFaxWatch(const std::vector<std::string>& args, const Hooks& hooks = {});
// The job mode alone.
int RunJobMode(DWORD jobId, const std::wstring& printer, const Hooks& hooks = {});
// The journal mode alone.
int RunJournalMode(const Hooks& hooks = {});

} // namespace faxwatch
