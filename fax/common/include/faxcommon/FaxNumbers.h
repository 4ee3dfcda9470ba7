// Fax numbers as the fax programs pass them: the check of one number, and the double-null list
// (each number followed by a zero, the list by one more) in which recipients travel.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Whether the number (null: not valid) has 3 to 45 dialable characters ("0123456789*#+-") in at most
// 50; blanks and parentheses may stand between them unless digitsOnly.
bool IsValidFaxNumber(const wchar_t* number, bool digitsOnly);

// The numbers of a double-null list up to its first empty one, order and duplicates kept; none
// for a null list.
std::vector<std::wstring> ParseNumberList(const wchar_t* list);
// Writes the numbers in order, each with its zero, while a number, its zero and the two closing
// zeros still fit in capacity characters; the first that does not fit ends the list. Then two
// zeros (none when capacity is below 2).
void WriteNumberList(const std::vector<std::wstring>& numbers, wchar_t* buffer, std::size_t capacity);
