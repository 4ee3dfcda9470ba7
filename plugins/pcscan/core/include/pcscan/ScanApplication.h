// One application that scanned files can be opened with, as the application list document holds it.
#pragma once

#include <string>

struct ScanApplication {
    std::wstring id;
    std::wstring location;
    std::wstring name;
    std::wstring cmdline;
    std::wstring isdefault;
    std::wstring nameonly;
};
