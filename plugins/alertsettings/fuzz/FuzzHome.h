// The user's folders of a fuzzer point into a fresh temporary folder, removed at exit, so no real
// file is touched.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzhome {

inline std::string& root()
{
    static std::string r;
    return r;
}

// Makes the folder and points HOME and the XDG folders into it.
inline void Make(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string r = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name + ".XXXXXX";
    if (::mkdtemp(r.data()) == nullptr)
        std::abort();
    root() = r;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(root(), ec);
    });
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "QVR_MACHINE_DATA_DIR", "QVR_MACHINE_CONFIG_DIR"}) {
        const std::string dir = r + "/" + var;
        std::filesystem::create_directories(dir);
        ::setenv(var, dir.c_str(), 1);
    }
}

} // namespace fuzzhome
