#include "CHelpFileFinder.h"

#include "OEMFramework/COEMManager.h"
#include "plat/registry.h"
#include "plat/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The machine's key of the model below "SOFTWARE\", after the given part.
std::wstring modelKey(const std::wstring& prefix, const std::wstring& model)
{
    return L"SOFTWARE\\" + prefix + CHelpFileFinder::FindMaker(model) + L"\\" + model;
}

} // namespace

// One OEM manager per lookup.
std::wstring CHelpFileFinder::FindMaker(const std::wstring& model)
{
    COEMManager oem;
    oem.Initialize();
    std::wstring maker;
    if (oem.IsSupportedManufacturer(model, maker) < 0 || maker.empty()) {
        maker.clear();
        oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.name", maker);
    }
    oem.UnInitialize();
    return maker;
}

// The "Installed" key's two values.
HRESULT CHelpFileFinder::FindUserGuide(const std::wstring& model, std::wstring& folder, std::wstring& file)
{
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, modelKey(L"", model) + L"\\Installed") != 0)
        return E_FAIL;
    std::optional<std::wstring> dir = key.getString(L"UserGuideDir");
    if (!dir)
        return E_FAIL;
    folder = *dir + L"/";
    if (std::optional<std::wstring> entry = key.getString(L"UserGuideFile"))
        file = *entry;
    return S_OK;
}

// The registered entry file, which must exist.
HRESULT CHelpFileFinder::FindHelpFilePath(const std::wstring& model, std::wstring& folder, std::wstring& file)
{
    if (FAILED(FindUserGuide(model, folder, file)))
        return E_FAIL;
    return IsFileExists(folder + file) ? S_OK : E_FAIL;
}

// "help.xml" in the folder of the panel's SMOptionPath.
HRESULT CHelpFileFinder::FindVistrelHelpFilePath(const std::wstring& model, std::wstring& path)
{
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, modelKey(L"Vistrel\\", model)) != 0)
        return E_FAIL;
    std::optional<std::wstring> option = key.getString(L"SMOptionPath");
    if (!option)
        return E_FAIL;
    const std::size_t slash = option->rfind(L'/');
    path = (slash == std::wstring::npos ? std::wstring() : option->substr(0, slash + 1)) + L"help.xml";
    return IsFileExists(path) ? S_OK : E_FAIL;
}

// A regular file that opens for reading.
bool CHelpFileFinder::IsFileExists(const std::wstring& fileName)
{
    std::wstring name = fileName;
    if (const std::size_t mark = name.rfind(L'#'); mark != std::wstring::npos)
        name.erase(mark);
    if (name.empty())
        return false;
    const int fd = ::open(plat::toUtf8(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool file = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return file;
}
