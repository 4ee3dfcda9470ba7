// Facts about the running system.
#include "plat/system.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

TEST(System, MachineNamesJudgedAs64Or32Bit)
{
    const struct {
        const char* machine;
        bool is64;
    } cases[] = {{"x86_64", true}, {"aarch64", true}, {"ppc64le", true}, {"riscv64", true}, {"s390x", true},
                 {"alpha", true},  {"i686", false},   {"armv7l", false}, {"s390", false},   {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(plat::machineIs64Bit(c.machine), c.is64) << c.machine;
}

TEST(System, KernelAnswerFollowsItsMachineName)
{
    utsname u{};
    ASSERT_EQ(::uname(&u), 0);
    ASSERT_TRUE(plat::kernelIs64Bit().has_value());
    EXPECT_EQ(*plat::kernelIs64Bit(), plat::machineIs64Bit(u.machine));
}

} // namespace

TEST(System, ComputerAndUserNamesAreTheSystemsOwn)
{
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::string name = plat::computerName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find('.'), std::string::npos);
    EXPECT_EQ(std::string(host).rfind(name, 0), 0u);
    const passwd* pw = ::getpwuid(::geteuid());
    EXPECT_EQ(plat::userName(), pw ? std::string(pw->pw_name) : std::to_string(::geteuid()));
}

// A user's name and number map both ways; an unknown one is empty; the groups start with the one
// given.
TEST(System, UsersAreLookedUpByNameAndNumber)
{
    EXPECT_EQ(plat::userNameOf(0), "root");
    EXPECT_EQ(plat::userIdOf("root"), std::optional<std::uint32_t>(0));
    EXPECT_EQ(plat::userIdOf(""), std::nullopt);
    EXPECT_EQ(plat::userIdOf("no-such-user-here"), std::nullopt);
    EXPECT_EQ(plat::userNameOf(4242424), "");
    const std::vector<std::uint32_t> groups = plat::userGroups(0, 0);
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front(), 0u);
    EXPECT_EQ(plat::userGroups(4242424, 77), std::vector<std::uint32_t>{77});
}
