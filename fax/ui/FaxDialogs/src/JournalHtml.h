// The journal as a printable page: the list as the user sees it (sorted and filtered) in a table
// of eight columns, each as wide as its column's share of the list, with a script asking the
// browser to print it.
#pragma once

#include <filesystem>
#include <string>

class CJobRecsListView;

// One cell: the localised column title (header id not 0) or the text ("&nbsp;" when empty) with its
// markup characters escaped, the width as the column's whole percentage of the client width.
std::string JournalHtmlCell(const std::wstring& text, int columnWidth, int clientWidth, unsigned headerId);
// The whole page.
std::string JournalHtmlPage(const std::wstring& title, const CJobRecsListView& list);
// Writes the page into a new file of the user's own (0600), replacing one that is there: false when
// it could not be written whole, and then no file is left.
bool WriteJournalHtml(const std::filesystem::path& file, const std::wstring& title, const CJobRecsListView& list);
