// Facts about the running system.
#include "plat/system.h"

#include <grp.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace plat {

// 64-bit machines: every name holding "64", and the two that do not.
bool machineIs64Bit(std::string_view machine)
{
    return machine.find("64") != std::string_view::npos || machine == "s390x" || machine == "alpha";
}

// The kernel's machine name, judged.
std::optional<bool> kernelIs64Bit()
{
    utsname u{};
    if (::uname(&u) != 0)
        return std::nullopt;
    return machineIs64Bit(u.machine);
}

std::string computerName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    std::string text(name);
    return text.substr(0, text.find('.'));
}

std::string userName()
{
    const uid_t uid = ::geteuid();
    const std::string name = userNameOf(uid);
    return name.empty() ? std::to_string(uid) : name;
}

std::string userNameOf(std::uint32_t uid)
{
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(uid), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return {};
}

std::optional<std::uint32_t> userIdOf(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found) == 0 && found)
        return static_cast<std::uint32_t>(found->pw_uid);
    return std::nullopt;
}

std::vector<std::uint32_t> userGroups(std::uint32_t uid, std::uint32_t primaryGid)
{
    std::vector<std::uint32_t> out{primaryGid};
    const std::string name = userNameOf(uid);
    if (name.empty())
        return out;
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(name.c_str(), static_cast<gid_t>(primaryGid), groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(name.c_str(), static_cast<gid_t>(primaryGid), groups.data(), &count) < 0)
            return out;
    }
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<std::size_t>(i)] != primaryGid)
            out.push_back(static_cast<std::uint32_t>(groups[static_cast<std::size_t>(i)]));
    return out;
}

} // namespace plat
