// Facts about the running system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Whether a machine name as the kernel reports it ("x86_64", "i686", "s390x", ...) is a 64-bit one.
bool machineIs64Bit(std::string_view machine);
// Whether the running kernel is a 64-bit one; empty when the kernel cannot be asked.
std::optional<bool> kernelIs64Bit();
// The computer's name: the host name up to its first dot; empty when it cannot be read.
std::string computerName();
// The name of the user the process runs as (its effective user); the number when it has no name.
std::string userName();

} // namespace plat
