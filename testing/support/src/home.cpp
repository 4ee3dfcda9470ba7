#include "qvrtest/home.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace qvrtest {
namespace {

TempHome* g_current = nullptr;

std::filesystem::path makeRoot()
{
    const char* t = std::getenv("QVR_TEST_TMP");
    std::filesystem::path base = t ? t : std::filesystem::temp_directory_path();
    std::string pattern = (base / ("qvr-test-" + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home under " + base.string());
    return pattern;
}

// A short random tag, so a reused process id never meets objects an earlier process left behind.
std::string randomTag()
{
    std::random_device rd;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(rd()));
    return buf;
}

} // namespace

TempHome::TempHome() : root_(makeRoot())
{
    static std::atomic<int> serial{0};
    for (auto sub : {"data", "config", "machine-data", "machine-config", "machine-runtime", "tmp", "runtime",
                     "home", "xdg-config"})
        std::filesystem::create_directories(root_ / sub);
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
    const std::map<std::string, std::string> vars = {
        {"HOME", (root_ / "home").string()},
        {"XDG_DATA_HOME", dataHome().string()},
        {"XDG_CONFIG_HOME", configHome().string()},
        {"XDG_CONFIG_DIRS", configDirs().string()},
        {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
        {"TMPDIR", tmp().string()},
        {"QVR_MACHINE_DATA_DIR", machineData().string()},
        {"QVR_MACHINE_CONFIG_DIR", machineConfig().string()},
        {"QVR_MACHINE_RUNTIME_DIR", (root_ / "machine-runtime").string()},
        {"QVR_OBJECT_NAMESPACE",
         "t" + std::to_string(getpid()) + "x" + std::to_string(serial++) + "r" + randomTag()},
    };
    for (const auto& [k, v] : vars) {
        const char* old = std::getenv(k.c_str());
        saved_[k] = old ? std::optional<std::string>(old) : std::nullopt;
        setenv(k.c_str(), v.c_str(), 1);
    }
    outer_ = g_current;
    g_current = this;
}

TempHome::~TempHome()
{
    for (const auto& [k, v] : saved_) {
        if (v)
            setenv(k.c_str(), v->c_str(), 1);
        else
            unsetenv(k.c_str());
    }
    if (g_current == this)
        g_current = outer_;
    if (!std::getenv("QVR_KEEP_TEST_HOME")) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

TempHome& currentHome()
{
    if (!g_current)
        throw std::logic_error("no temporary home is set up");
    return *g_current;
}

} // namespace qvrtest
