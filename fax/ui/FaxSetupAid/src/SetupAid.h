// The installer helper's services: file-system redirection (none here), a shortcut's name and
// description in the user's languages, the fax port's device address and the print scheduler's
// restart together with the units that cannot run without it.
#pragma once

#include <plat/types.h>

#include <filesystem>
#include <string>

namespace faxsetupaid {

// The fax printer's port whose address the installer sets.
inline constexpr wchar_t kFaxPortName[] = L"CALDER PC Fax Port";
// The print scheduler's unit.
inline constexpr char kSchedulerUnit[] = "cups.service";
// How long one unit may take to stop, and how often its state is asked meanwhile.
inline constexpr std::uint64_t kStopTimeoutMs = 30000;
inline constexpr std::uint64_t kStopPollMs = 500;

// There is no redirection to switch: disabling succeeds, enabling does not.
BOOL disableFsRedirection();
BOOL enableFsRedirection();

// Writes the text of string `id` (its absolute value) from each language file of the module into
// the shortcut's desktop entry: "<base>.xml" as Name (Comment), "<base>.<code>.xml" as Name[code]
// (Comment[code]), replacing the localised ones before. The description of id 0 is empty. FALSE when
// the shortcut is no desktop entry that can be rewritten, or no language file holds the string.
BOOL setShortcutLocalizedName(const std::filesystem::path& shortcut, const std::filesystem::path& module, int id);
BOOL setShortcutLocalizedDescription(const std::filesystem::path& shortcut, const std::filesystem::path& module,
                                     int id);

// Sets the fax port's device address (a local device when empty) through SetIpAddress of the port
// monitor library at that path: 0 on success, -1 when it failed or the library or entry is missing.
int setPortIpV4(const std::wstring& address, const std::filesystem::path& portLibrary);
// The port monitor library beside this one, by its full path.
std::filesystem::path portLibraryBesideThis();

// Stops the active units that require or bind the scheduler in their order (each given
// kStopTimeoutMs), then the scheduler when all stopped; starts the scheduler and then those units in
// the reverse order whatever the stops gave. TRUE when the units could be read and all stopped.
BOOL restartPrintSpooler();

} // namespace faxsetupaid
