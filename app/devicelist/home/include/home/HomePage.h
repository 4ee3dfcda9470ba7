// What the home screen's logic classes share: the page-script call on "main", the copy of an
// answer into the page's answer buffer and the status words of the device list.
#pragma once

#include <optional>
#include <string>
#include <vector>

class IUIManager;

namespace HomePage {

// Calls the function of the page on "main" with string arguments; the script's answer is dropped.
bool CallScript(IUIManager* ui, const wchar_t* function, const std::vector<std::wstring>& args);
// Copies the text with its terminator into the page's answer buffer, cut to the buffer's capacity.
void CopyAnswer(wchar_t* answer, const std::wstring& text);
// The word of a status in the list XML: "" for 2, "warning", "error", "na"; none for other values.
std::optional<std::wstring> StatusWord(unsigned status);

} // namespace HomePage
