// A port monitor library for the installer helper's tests: writes its loading, its unloading and
// each SetIpAddress call as lines to the file QVR_FAKEPORT_RECORD names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void record(const std::string& line)
{
    const char* file = std::getenv("QVR_FAKEPORT_RECORD");
    if (file == nullptr)
        return;
    if (std::FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::string narrow(const wchar_t* text)
{
    std::string out;
    for (; text != nullptr && *text != L'\0'; ++text)
        out += static_cast<char>(*text);
    return out;
}

__attribute__((constructor)) void loaded()
{
    record("load");
}

__attribute__((destructor)) void unloaded()
{
    record("unload");
}

} // namespace

// A failure for the address "fail".
extern "C" __attribute__((visibility("default"))) std::int32_t SetIpAddress(const wchar_t* port, const wchar_t* address)
{
    record("SetIpAddress " + narrow(port) + "|" + narrow(address));
    return narrow(address) == "fail" ? static_cast<std::int32_t>(0x80004005u) : 0;
}
