// Finding the device-manager library.
#include "dm/SDMLibrary.h"

#include "plat/folders.h"
#include "plat/library.h"

#include <mutex>

namespace VeltorFramework::Common::DM {
namespace {

struct Override {
    std::mutex lock;
    std::filesystem::path folder;
};

Override& folderOverride()
{
    static Override o;
    return o;
}

} // namespace

// The two names callers give, as this system's file names.
SWString dmLibraryFileName(const SWString& name)
{
    const std::wstring_view n = name.view();
    if (n == L"orveldevm64.dll")
        return SWString(L"liborveldevm.so");
    if (n == L"CdrFaxORVELDEVM64.dll")
        return SWString(L"libCdrFaxORVELDEVM64.so");
    return name;
}

// The test's folder when set, else the folder of the module holding this code.
std::filesystem::path dmLibraryFolder()
{
    Override& o = folderOverride();
    {
        std::lock_guard<std::mutex> l(o.lock);
        if (!o.folder.empty())
            return o.folder;
    }
    return plat::modulePath(reinterpret_cast<const void*>(&dmLibraryFolder)).parent_path();
}

// The file name, from the library folder or the "lib" folder beside it.
std::filesystem::path locateDMLibrary(const SWString& name)
{
    return plat::locateLibrary(std::wstring(dmLibraryFileName(name).view()), dmLibraryFolder());
}

// Sets or clears the test's folder.
void setDMLibraryFolderForTesting(const std::filesystem::path& folder)
{
    Override& o = folderOverride();
    std::lock_guard<std::mutex> l(o.lock);
    o.folder = folder;
}

} // namespace VeltorFramework::Common::DM
