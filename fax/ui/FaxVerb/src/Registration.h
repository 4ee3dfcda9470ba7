// The fax command's entries for the file managers: a desktop entry with one action per fax printer
// and a KDE service menu (a submenu "Send by fax" when there are several), each running FaxVerb for
// its item, in the machine's or the user's data folder.
#pragma once

#include <plat/types.h>

#include <filesystem>
#include <string>

namespace faxverb {

inline constexpr char kEntryName[] = "calder-faxverb";

// The folders the entries go to: "applications" and "kio/servicemenus" of the user's data folder,
// or of the first folder of $XDG_DATA_DIRS (else /usr/local/share) for the machine.
std::filesystem::path DataFolder(bool perUser);

// Writes both entries for the printers the handler offers, running `program`; S_OK, E_FAIL without
// a fax printer, or the failure of a write, after which nothing written is left.
HRESULT RegisterMenuEntries(bool perUser, const std::filesystem::path& program);
// Removes both entries where they are still as this module wrote them (a copy of each is kept at
// their registration); missing ones, and entries of the name that others wrote, are left alone.
HRESULT UnregisterMenuEntries(bool perUser);

} // namespace faxverb
