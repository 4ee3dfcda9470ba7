// Prepares a browser test's home before its program starts: registers the help guide's library
// for the machine and its user guide folder for each model named.
//   guidepost_test_setup <Guidepost library> <user guide folder> <model>...
#include "plat/library.h"
#include "plat/registry.h"
#include "plat/text.h"

#include <cstdio>

// Registers, then writes one "Installed" key per model; 0 when everything was written.
int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    // Kept mapped, as the COM runtime keeps the in-process servers it loads.
    plat::SharedLibrary guide(argv[1], {.keepMapped = true});
    auto registerServer = guide.function<HRESULT (*)()>("DllRegisterServer");
    if (registerServer == nullptr || registerServer() != S_OK) {
        std::fprintf(stderr, "cannot register %s: %s\n", argv[1], guide.error().c_str());
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        plat::RegKey key;
        if (key.create(HKEY_LOCAL_MACHINE,
                       L"SOFTWARE\\Calder\\" + plat::fromUtf8(argv[i]) + L"\\Installed") != 0 ||
            key.setString(L"UserGuideDir", plat::fromUtf8(argv[2])) != 0 ||
            key.setString(L"UserGuideFile", L"index.html") != 0)
            return 1;
    }
    return 0;
}
