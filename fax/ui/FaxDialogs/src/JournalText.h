// The journal's texts in the user's language: status names, column titles, toolbar texts and titles.
#pragma once

#include <string>

std::wstring JournalText(unsigned id);
