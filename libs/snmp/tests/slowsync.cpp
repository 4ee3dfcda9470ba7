// Preloaded into a program, makes each fsync and fdatasync wait QVR_SLOW_SYNC_MS milliseconds (3000
// when unset) before it is done: a disk kept busy by the rest of the machine.
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

void waitAsABusyDisk()
{
    const char* text = std::getenv("QVR_SLOW_SYNC_MS");
    const long ms = text ? std::atol(text) : 3000;
    timespec t{ms / 1000, ms % 1000 * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    waitAsABusyDisk();
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    waitAsABusyDisk();
    return real(fd);
}
