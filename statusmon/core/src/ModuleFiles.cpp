#include "statusmon/ModuleFiles.h"

#include <mutex>

#include "plat/folders.h"
#include "plat/text.h"

namespace {

// The test's folder and base name, under their lock.
struct TestModule {
    std::mutex lock;
    std::wstring folder;
    std::wstring baseName;
};

// The process's one test setting.
TestModule& testModule()
{
    static TestModule module;
    return module;
}

} // namespace

// The test's folder, else the program's.
std::wstring ModuleFolder()
{
    {
        TestModule& t = testModule();
        std::lock_guard<std::mutex> l(t.lock);
        if (!t.folder.empty())
            return t.folder;
    }
    return plat::fromUtf8(plat::programDir().string());
}

// The test's base name, else the program file's name cut before its first period.
std::wstring ModuleBaseName()
{
    {
        TestModule& t = testModule();
        std::lock_guard<std::mutex> l(t.lock);
        if (!t.baseName.empty())
            return t.baseName;
    }
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::wstring name = plat::fromUtf8(exe.filename().string());
    return name.substr(0, name.find(L'.'));
}

// Keeps both for the process.
void SetModuleFilesForTests(const std::wstring& folder, const std::wstring& baseName)
{
    TestModule& t = testModule();
    std::lock_guard<std::mutex> l(t.lock);
    t.folder = folder;
    t.baseName = baseName;
}

// The UTF-8 form of the path.
std::filesystem::path WidePath(const std::wstring& path)
{
    return std::filesystem::path(plat::toUtf8(path));
}
