// The set-up steps of the PC fax that need the suite's own libraries, for the set-up script:
//
//   FaxSetup --register            the fax driver's install event, as the print system runs it: the
//                                  suite's libraries registered, the fax server's service installed
//   FaxSetup --set-device <addr>   the fax port's device (its IPv4 address or host name), through the
//                                  port service
//   FaxSetup --remove-menu         the fax command's file-manager entries the install event wrote for
//                                  the machine, taken away where they are still as written
//
// The libraries are found beside the program or in the library folder beside its own. It ends 0 on
// success and 1 after a line on standard error saying what failed.
#include <faxdriverui/FaxDriverUI.h>

#include <plat/library.h>
#include <plat/text.h>

#include <cstdio>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "Usage: FaxSetup --register | --set-device <address> | --remove-menu\n");
    return 2;
}

int fail(const std::string& line)
{
    std::fprintf(stderr, "FaxSetup: %s\n", line.c_str());
    return 1;
}

// The library's function, with the library kept loaded in `library`; null after a line saying why.
template <typename Fn>
Fn entryOf(plat::SharedLibrary& library, const wchar_t* file, const char* name)
{
    const std::filesystem::path path = plat::locateLibrary(file);
    if (path.empty()) {
        fail("cannot find " + plat::toUtf8(file));
        return nullptr;
    }
    // Kept mapped: what the library keeps for the process (its bus connection, its caches) stays
    // until the process ends.
    plat::SharedLibrary::Options mapped;
    mapped.keepMapped = true;
    library.load(path, mapped);
    const Fn entry = library.function<Fn>(name);
    if (!entry)
        fail("cannot load " + path.string() + ": " + library.error());
    return entry;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--register" && argc == 2) {
        plat::SharedLibrary driver;
        const auto event =
            entryOf<faxdrv::PFN_DrvDriverEvent>(driver, L"FaxDriverUI.so", "DrvDriverEvent");
        if (!event)
            return 1;
        return event(faxdrv::DRIVER_EVENT_INITIALIZE, 1, nullptr, 0) ? 0 : fail("the driver's install event failed");
    }
    if (command == "--set-device" && argc == 3) {
        plat::SharedLibrary aid;
        using SetPortIpV4Fn = int (*)(const char*);
        const auto setPort = entryOf<SetPortIpV4Fn>(aid, L"FaxSetupAid.so", "SetPortIpV4");
        if (!setPort)
            return 1;
        return setPort(argv[2]) == 0 ? 0
                                     : fail(std::string("the fax port's device \"") + argv[2] +
                                            "\" cannot be set (is the fax port service running?)");
    }
    if (command == "--remove-menu" && argc == 2) {
        plat::SharedLibrary verb;
        using UnregisterFn = HRESULT (*)();
        const auto unregister = entryOf<UnregisterFn>(verb, L"FaxVerb.so", "DllUnregisterServer");
        if (!unregister)
            return 1;
        return SUCCEEDED(unregister()) ? 0 : fail("the fax command's file-manager entries cannot be removed");
    }
    return usage();
}
