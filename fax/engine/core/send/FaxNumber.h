// The rules for fax numbers: 3 to 45 dialable characters ("0123456789*#+-") in at most 50, with
// blanks and parentheses between them unless strict.
#pragma once

#include "faxcommon/FaxNumbers.h"

#include <string>

// Keeps only the dialable characters and commas, at most 750 of them.
void FilterFaxNumber(std::wstring& number);
