// Facts about the running system.
#include "plat/system.h"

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
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    const uid_t uid = ::geteuid();
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

} // namespace plat
