// Facts about the running system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Whether a machine name as the kernel reports it ("x86_64", "i686", "s390x", ...) is a 64-bit one.
bool machineIs64Bit(std::string_view machine);
// Whether the running kernel is a 64-bit one; empty when the kernel cannot be asked.
std::optional<bool> kernelIs64Bit();
// The computer's name: the host name up to its first dot; empty when it cannot be read.
std::string computerName();
// The name of the user the process runs as (its effective user); the number when it has no name.
std::string userName();
// The name of a user by number; empty when the system knows none.
std::string userNameOf(std::uint32_t uid);
// A user's number by name; empty when the system knows none.
std::optional<std::uint32_t> userIdOf(const std::string& name);
// The groups a user is in: the primary group given and every group the system lists for the user.
std::vector<std::uint32_t> userGroups(std::uint32_t uid, std::uint32_t primaryGid);

} // namespace plat
