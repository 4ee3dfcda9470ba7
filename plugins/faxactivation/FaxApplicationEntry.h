// One application offered for opening received faxes, as the application dialog and
// pcfaxconfig.xml hold it.
#pragma once

#include <string>

struct FaxApplicationEntry {
    std::wstring id;
    std::wstring location;
    std::wstring name;
    std::wstring cmdline;
    std::wstring isdefault;
    std::wstring nameonly;
};
