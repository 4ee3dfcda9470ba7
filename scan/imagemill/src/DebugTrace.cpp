// The numbered listings of the engine's trace.
#include "DebugTrace.h"

#include <sstream>

namespace imagemill {

// Each line through an enabled scope without names.
void TraceListing(std::wstring_view text, bool numbered)
{
    TraceScope scope(nullptr, nullptr, true);
    std::wistringstream in{std::wstring(text)};
    std::wstring line;
    int number = 0;
    while (std::getline(in, line)) {
        if (numbered)
            scope.Print(L"[#%.4i]%ls\n", ++number, line.c_str());
        else
            scope.Print(L"%ls\n", line.c_str());
    }
}

} // namespace imagemill
