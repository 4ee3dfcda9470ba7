// A page's table of events: each entry names an event and the member function that handles it.
// Names are compared exactly, letter case included; an event no entry holds gets 0.
#pragma once

#include <cstddef>
#include <cwchar>

template <class Page> class PageEventTable {
public:
    using Handler = int (Page::*)(const wchar_t* data, wchar_t* result);
    struct Entry {
        const wchar_t* name;
        Handler handler;
    };

    template <std::size_t N>
    constexpr PageEventTable(const Entry (&entries)[N]) : entries_(entries), count_(N)
    {
    }

    // Calls the handler of the entry named `event` with the data and the result buffer; 0 when none.
    int Dispatch(Page& page, const wchar_t* event, const wchar_t* data, wchar_t* result) const
    {
        if (event == nullptr)
            return 0;
        for (std::size_t i = 0; i < count_; ++i)
            if (std::wcscmp(entries_[i].name, event) == 0)
                return (page.*entries_[i].handler)(data, result);
        return 0;
    }

private:
    const Entry* entries_;
    std::size_t count_;
};
