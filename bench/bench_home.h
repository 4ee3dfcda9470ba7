// A temporary home for a benchmark program: the home, the user's folders (data, configuration, cache,
// state, runtime), the machine's data, configuration and runtime folders, the temporary folder and
// the named-object namespace point into a fresh temporary folder, removed when the process that made
// it ends. Every benchmark program takes it before its main runs (bench_home.cpp), so nothing it
// does (a helper it builds, a class it registers into the machine's hive) reaches the user's or the
// machine's own folders.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace qvrbench {

// Points the folders into a fresh temporary folder once per process; gives that folder.
inline const std::string& useTemporaryHome()
{
    static std::string removeAtExit;
    if (!removeAtExit.empty())
        return removeAtExit;
    char pattern[] = "/tmp/qvr-bench-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (root == nullptr)
        std::abort();
    removeAtExit = root;
    // Others may pass through (not list) it, as through a test's home: a scheduler a benchmark
    // starts runs its fax backend as another user, which reaches the machine's folders below it.
    std::filesystem::permissions(removeAtExit,
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec);
    static pid_t owner = getpid();
    std::atexit([] {
        // A child forked from the benchmark that ends through exit() leaves it to its parent.
        if (getpid() != owner)
            return;
        std::error_code ec;
        std::filesystem::remove_all(removeAtExit, ec);
    });
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "/home"},
        {"XDG_DATA_HOME", "/data"},
        {"XDG_CONFIG_HOME", "/config"},
        {"XDG_CACHE_HOME", "/cache"},
        {"XDG_STATE_HOME", "/state"},
        {"XDG_RUNTIME_DIR", "/runtime"},
        {"QVR_MACHINE_DATA_DIR", "/machine"},
        {"QVR_MACHINE_CONFIG_DIR", "/machine-config"},
        {"QVR_MACHINE_RUNTIME_DIR", "/machine-runtime"},
        {"TMPDIR", "/tmp"},
    };
    for (const auto& [variable, folder] : folders) {
        const std::string path = removeAtExit + folder;
        std::filesystem::create_directories(path);
        setenv(variable, path.c_str(), 1);
    }
    std::filesystem::permissions(removeAtExit + "/runtime", std::filesystem::perms::owner_all);
    setenv("QVR_OBJECT_NAMESPACE", ("bench" + std::to_string(getpid())).c_str(), 1);
    return removeAtExit;
}

} // namespace qvrbench
