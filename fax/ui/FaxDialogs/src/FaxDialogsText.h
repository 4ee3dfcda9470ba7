// The texts of FaxDialogs' string table by id.
#pragma once

#include <string>

// The text of the id; empty for an id the table does not hold.
std::wstring DlgText(unsigned id);
