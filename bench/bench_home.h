// A temporary home for a benchmark program: the user's and the shared folders, the temporary folder and
// the named-object namespace point into a fresh temporary folder, removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace qvrbench {

// Points the folders into a fresh temporary folder once per process.
inline void useTemporaryHome()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char pattern[] = "/tmp/qvr-bench-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (root == nullptr)
        std::abort();
    static std::string removeAtExit = root;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(removeAtExit, ec);
    });
    setenv("XDG_DATA_HOME", (removeAtExit + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (removeAtExit + "/config").c_str(), 1);
    setenv("QVR_MACHINE_DATA_DIR", (removeAtExit + "/machine").c_str(), 1);
    std::filesystem::create_directories(removeAtExit + "/machine-runtime");
    setenv("QVR_MACHINE_RUNTIME_DIR", (removeAtExit + "/machine-runtime").c_str(), 1);
    std::filesystem::create_directories(removeAtExit + "/tmp");
    setenv("TMPDIR", (removeAtExit + "/tmp").c_str(), 1);
    setenv("QVR_OBJECT_NAMESPACE", ("bench" + std::to_string(getpid())).c_str(), 1);
}

} // namespace qvrbench
