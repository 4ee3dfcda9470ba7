#include "plat/folders.h"

#include "loader_lock.h"
#include "plat/fileaccess.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

namespace fs = std::filesystem;

// An environment variable holding an absolute path, or empty (unset, empty and relative values
// are ignored, as the XDG base folders demand).
fs::path absoluteEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return {};
    fs::path p(v);
    return p.is_absolute() ? p : fs::path();
}

// A folder from the environment, else the given fallback.
fs::path envOr(const char* name, const fs::path& fallback)
{
    fs::path p = absoluteEnv(name);
    return p.empty() ? fallback : p;
}

} // namespace

// The user's home folder: $HOME, else the password database.
fs::path homeDir()
{
    if (auto h = absoluteEnv("HOME"); !h.empty())
        return h;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

fs::path userDataDir()
{
    return envOr("XDG_DATA_HOME", homeDir() / ".local" / "share");
}

fs::path userConfigDir()
{
    return envOr("XDG_CONFIG_HOME", homeDir() / ".config");
}

fs::path machineDataDir()
{
    return envOr("QVR_MACHINE_DATA_DIR", "/var/lib/qvr");
}

fs::path machineConfigDir()
{
    return envOr("QVR_MACHINE_CONFIG_DIR", "/etc/qvr");
}

fs::path machineRuntimeDir()
{
    return envOr("QVR_MACHINE_RUNTIME_DIR", "/run/qvr");
}

fs::path tempDir()
{
    return envOr("TMPDIR", "/tmp");
}

namespace {

// A folder of this user's alone that the environment named: made when missing, refused when it is a
// link, another user's or open to others (as the private fallback is checked).
fs::path checkedPrivate(const fs::path& dir, const char* what)
{
    if (!privateFolder(dir))
        throw std::runtime_error(std::string("the ") + what + " " + dir.string() +
                                 " is not this user's own private folder");
    return dir;
}

} // namespace

fs::path userPrivateDir()
{
    // Below the home, where no other user can make a name first; one folder a computer, for a home
    // that several computers share.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !*host)
        std::snprintf(host, sizeof host, "localhost");
    // The folders on the way that are missing are made the user's alone.
    fs::path dir = homeDir();
    for (const char* step : {".local", "state", "qvr"}) {
        dir /= step;
        ::mkdir(dir.c_str(), 0700);
    }
    dir /= host;
    return checkedPrivate(dir, "private folder");
}

fs::path runtimeDir()
{
    if (auto p = absoluteEnv("XDG_RUNTIME_DIR"); !p.empty())
        return checkedPrivate(p, "runtime folder");
    return userPrivateDir();
}

fs::path programDir()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

fs::path programFilesDir()
{
    if (auto p = absoluteEnv("QVR_PROGRAM_FILES_DIR"); !p.empty())
        return p;
    return programDir().parent_path();
}

namespace {

// The loader's name of the module holding the address; empty for the main program or no module.
bool loadedName(const void* anyAddressInModule, fs::path& name)
{
    Dl_info info{};
    link_map* map = nullptr;
    std::lock_guard lock(detail::loaderLock());
    if (!anyAddressInModule ||
        !dladdr1(anyAddressInModule, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
        return false;
    // The main program's entry has no name.
    name = map->l_name && *map->l_name ? fs::path(map->l_name) : fs::path();
    return true;
}

} // namespace

fs::path moduleDir(const void* anyAddressInModule)
{
    fs::path name;
    if (!loadedName(anyAddressInModule, name))
        return {};
    if (name.empty())
        return programDir();
    std::error_code ec;
    fs::path file = fs::weakly_canonical(fs::absolute(name, ec), ec);
    if (ec)
        file = name;
    return file.parent_path();
}

// Walks the loaded objects for the first whose file name matches.
fs::path loadedModuleDir(std::string_view fileName)
{
    struct Search {
        std::string_view name;
        fs::path found;
    } search{fileName, {}};
    if (fileName.empty())
        return {};
    std::lock_guard lock(detail::loaderLock());
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name == nullptr || *info->dlpi_name == '\0')
                return 0;
            const fs::path file(info->dlpi_name);
            if (file.filename() != s->name)
                return 0;
            std::error_code ec;
            fs::path full = fs::weakly_canonical(fs::absolute(file, ec), ec);
            s->found = (ec ? file : full).parent_path();
            return 1;
        },
        &search);
    return search.found;
}

// The loaded file of the module holding the address, links not resolved.
fs::path modulePath(const void* anyAddressInModule)
{
    fs::path name;
    if (!loadedName(anyAddressInModule, name))
        return {};
    if (name.empty()) {
        std::error_code ec;
        return fs::read_symlink("/proc/self/exe", ec);
    }
    std::error_code ec;
    fs::path file = fs::absolute(name, ec).lexically_normal();
    return ec ? name : file;
}

} // namespace plat
