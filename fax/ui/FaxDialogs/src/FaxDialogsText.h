// The texts of FaxDialogs' string table by id.
#pragma once

#include <string>

// The text of the id in the user's language (the language file the export loaded), else the
// built-in English one; empty for an id the table does not hold.
std::wstring DlgText(unsigned id);
