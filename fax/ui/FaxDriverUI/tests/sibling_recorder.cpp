// A sibling of the driver library for its tests: built as a library it records its registration
// entry points, built as a program (the fax server) its arguments; each a line appended to the file
// QVR_DRIVER_EVENTS names.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void record(const std::string& line)
{
    const char* file = std::getenv("QVR_DRIVER_EVENTS");
    if (!file)
        return;
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + '\n';
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

} // namespace

#ifdef SIBLING_PROGRAM
int main(int argc, char** argv)
{
    std::string line = std::filesystem::path(argv[0]).filename().string();
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    record(line);
    return 0;
}
#else
namespace {
std::string self()
{
    Dl_info info{};
    ::dladdr(reinterpret_cast<void*>(&self), &info);
    return info.dli_fname ? std::filesystem::path(info.dli_fname).filename().string() : "?";
}
} // namespace

extern "C" __attribute__((visibility("default"))) int DllRegisterServer()
{
    record(self() + " DllRegisterServer");
    return 0;
}

extern "C" __attribute__((visibility("default"))) int DllUnregisterServer()
{
    record(self() + " DllUnregisterServer");
    return 0;
}
#endif
