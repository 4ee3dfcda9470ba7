// The fax command of the file manager's menus: FaxVerb --invoke <offset> <printer> <files...>.
#include "Invoke.h"

#include <plat/com.h>
#include <plat/text.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4 || std::string(argv[1]) != "--invoke") {
        std::fputs("usage: FaxVerb --invoke <offset> <printer> <files...>\n", stderr);
        return 2;
    }
    char* end = nullptr;
    const unsigned long offset = std::strtoul(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || offset > 0xFFFF) {
        std::fputs("FaxVerb: the offset is no number of a menu item\n", stderr);
        return 2;
    }
    std::vector<std::wstring> files;
    for (int i = 4; i < argc; ++i)
        files.push_back(plat::fromUtf8(argv[i]));
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    const int code = faxverb::InvokeMenuAction(static_cast<unsigned>(offset), plat::fromUtf8(argv[3]), files);
    CoUninitialize();
    return code;
}
