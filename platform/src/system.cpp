// Facts about the running system.
#include "plat/system.h"

#include <sys/utsname.h>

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

} // namespace plat
