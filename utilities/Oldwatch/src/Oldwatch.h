// What every part of the legacy status-monitor manager shares: the program's folder, the one lock
// around the printer lists, the end of the process, and the registry reads with their size limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/CriticalSection.h"
#include "common/IniFile.h"
#include "plat/registry.h"
#include "plat/types.h"

namespace oldwatch {

// The folder of the running program: the data file, the language files, the model list and the
// outside libraries lie there. The program's own folder unless set.
std::filesystem::path ProgramFolder();
void SetProgramFolder(const std::filesystem::path& folder);

// Ends the process at once with the code, no message, every thread with it. Where a test set a hook
// the hook runs instead and the caller goes on to return.
void EndProcess(int code);
void SetEndProcessHook(std::function<void(int code)> hook);

// Tells the journal, and the standard error the session keeps, that the manager goes without a file
// or a registry key it needs: "Oldwatch: the <what> \"<name>\" is missing", or, for a file that is
// there (a folder in its place, one that cannot be read), "... cannot be read". `what` says which
// kind ("data file", "option file", "string table", "registry key").
void ReportMissing(std::string_view what, std::wstring_view name);
// The same line for a file that was read but cannot be used: "... <fault>".
void ReportUnusable(std::string_view what, std::wstring_view name, std::string_view fault);

// The program's one critical section around the printer lists (re-entrant).
CriticalSection& GlobalLock();

// Sleeps on the process's clock in short steps until `ms` passed or `stop` holds.
void PauseUnless(std::uint64_t ms, const std::function<bool()>& stop);

// The first `max` characters of a text.
std::wstring Cut(std::wstring_view text, std::size_t max);
// A string value of a key below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, as a read into a buffer of
// `maxBytes` bytes of UTF-16 gives it: none when the key or the value is missing, is no string, or
// does not fit with its terminator.
std::optional<std::wstring> ReadRegString(HKEY root, std::wstring_view key, std::wstring_view value,
                                          std::size_t maxBytes);
// A REG_DWORD value; none when the key or the value is missing or of another type.
std::optional<DWORD> ReadRegDword(HKEY root, std::wstring_view key, std::wstring_view value);

// A profile integer as the profile call reads it: the default when the value is empty or missing,
// else its leading decimal (or "0x" hexadecimal) number, 0 when it starts with none.
int ProfileInt(const IniFile& file, const wchar_t* section, const wchar_t* key, int fallback);
// A profile integer read with default -1, where -1 stands for `absent`.
int ProfileIntOr(const IniFile& file, const wchar_t* section, const wchar_t* key, int absent);
// A profile text of at most `max` characters; empty when missing.
std::wstring ProfileString(const IniFile& file, const wchar_t* section, const wchar_t* key, std::size_t max);

} // namespace oldwatch
