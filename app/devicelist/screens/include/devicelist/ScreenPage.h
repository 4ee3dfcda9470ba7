// The page documents the small screens write into the data folder's UIScripts and name to the view.
#pragma once

#include <cstddef>
#include <string>

namespace ScreenPage {

// Characters of the page buffer the UI manager hands to initialize.
constexpr std::size_t kPageChars = 260;

// The file's full path under the all-users data folder's "UIScripts".
std::wstring PathOf(const wchar_t* fileName);
// Parses the document text and saves it to the path (missing folders made); false when the text
// does not parse or the file could not be written.
bool Save(const std::wstring& document, const std::wstring& path);
// Copies the text, or the empty text when it does not fit, into the page buffer.
void Answer(wchar_t* buffer, const std::wstring& text);
// The element with the text escaped, or nothing for an empty text.
std::wstring Element(const wchar_t* name, const std::wstring& text);

} // namespace ScreenPage
