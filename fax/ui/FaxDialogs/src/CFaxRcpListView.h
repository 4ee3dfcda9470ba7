// The send options' recipient list: one phone-number column whose numbers load from and save to
// a double-null list.
#pragma once

#include <faxcommon/CLVEditable.h>

#include <cstddef>
#include <string>

class CFaxRcpListView : public CLVEditable {
public:
    explicit CFaxRcpListView(QWidget* parent = nullptr);

    // Column 0 "Fax number", 200 pixels wide, of phone numbers.
    void InitColumns();
    // Replaces the items by the numbers of the double-null list.
    void LoadNumbers(const wchar_t* numbers);
    // Writes the items' numbers (each cut at 259 characters) as a double-null list.
    void SaveNumbers(wchar_t* buffer, std::size_t capacity) const;
    // Appends an item with the text.
    void AddNumber(const std::wstring& text);
};
