// FaxSetupAid.so's entries: plain calls with 8-bit texts in the system's code page, and the
// installer's plug-in calls that pop their arguments from its string stack.
#include "SetupAid.h"
#include "faxsetupaid/InstallerStack.h"

#include <plat/library.h>
#include <plat/text.h>

#include <filesystem>
#include <string>

#define SETUPAID_EXPORT extern "C" __attribute__((visibility("default")))

namespace fs = std::filesystem;
using faxsetupaid::StackItem;

namespace {

// How long a popped path or address may be, and the installer folder's path.
constexpr std::size_t kPathChars = 260;
constexpr std::size_t kFolderPathChars = 4096;

fs::path pathOf8Bit(const char* text)
{
    return text == nullptr ? fs::path() : fs::path(plat::toUtf8(plat::fromCodePage(text)));
}

fs::path pathOfUtf16(const std::u16string& text)
{
    return fs::path(plat::toUtf8(plat::fromUtf16(text)));
}

// Pops the resource id, the resource module and the shortcut path, in that order, and sets the
// shortcut's text with them.
void popShortcutArgumentsAndSet(BOOL (*set)(const fs::path&, const fs::path&, int))
{
    const int id = faxsetupaid::popInt();
    std::u16string module, shortcut;
    faxsetupaid::popString(module, kPathChars);
    faxsetupaid::popString(shortcut, kPathChars);
    set(pathOfUtf16(shortcut), pathOfUtf16(module), id);
}

} // namespace

SETUPAID_EXPORT BOOL DisableFsRedirection()
{
    return faxsetupaid::disableFsRedirection();
}

SETUPAID_EXPORT BOOL EnableFsRedirection()
{
    return faxsetupaid::enableFsRedirection();
}

SETUPAID_EXPORT void NS_DisableFsRedirection(void* window, int stringSize, char16_t* variables, StackItem** stackTop,
                                             void*)
{
    faxsetupaid::storeInstallerContext(window, stringSize, variables, stackTop);
    DisableFsRedirection();
}

SETUPAID_EXPORT void NS_EnableFsRedirection(void* window, int stringSize, char16_t* variables, StackItem** stackTop,
                                            void*)
{
    faxsetupaid::storeInstallerContext(window, stringSize, variables, stackTop);
    EnableFsRedirection();
}

SETUPAID_EXPORT int SetPortIpV4(const char* address)
{
    return faxsetupaid::setPortIpV4(address == nullptr ? std::wstring() : plat::fromCodePage(address),
                                    faxsetupaid::portLibraryBesideThis());
}

// Loads the port monitor library of the installer's "drv" folder while the address is set through it.
SETUPAID_EXPORT void NS_SetPortIpV4(void* window, int stringSize, char16_t* variables, StackItem** stackTop, void*)
{
    faxsetupaid::storeInstallerContext(window, stringSize, variables, stackTop);
    std::u16string folder = faxsetupaid::variable(faxsetupaid::kExeDirVariable);
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    const std::u16string library = folder + u"drv/Portwarden.so";
    plat::SharedLibrary loaded;
    if (library.size() < kFolderPathChars && !folder.empty())
        loaded.load(pathOfUtf16(library));
    std::u16string address;
    faxsetupaid::popString(address, kPathChars);
    if (!address.empty() && loaded)
        faxsetupaid::setPortIpV4(plat::fromCodePage(plat::toCodePage(plat::fromUtf16(address))), loaded.name());
}

SETUPAID_EXPORT BOOL SetShortcutLocalizedName(const char* shortcut, const char* module, int id)
{
    return faxsetupaid::setShortcutLocalizedName(pathOf8Bit(shortcut), pathOf8Bit(module), id);
}

SETUPAID_EXPORT BOOL SetShortcutLocalizedDescription(const char* shortcut, const char* module, int id)
{
    return faxsetupaid::setShortcutLocalizedDescription(pathOf8Bit(shortcut), pathOf8Bit(module), id);
}

SETUPAID_EXPORT void NS_SetShortcutLocalizedName(void* window, int stringSize, char16_t* variables,
                                                 StackItem** stackTop, void*)
{
    faxsetupaid::storeInstallerContext(window, stringSize, variables, stackTop);
    popShortcutArgumentsAndSet(faxsetupaid::setShortcutLocalizedName);
}

SETUPAID_EXPORT void NS_SetShortcutLocalizedDescription(void* window, int stringSize, char16_t* variables,
                                                        StackItem** stackTop, void*)
{
    faxsetupaid::storeInstallerContext(window, stringSize, variables, stackTop);
    popShortcutArgumentsAndSet(faxsetupaid::setShortcutLocalizedDescription);
}

SETUPAID_EXPORT BOOL RestartPrintSpooler()
{
    return faxsetupaid::restartPrintSpooler();
}
