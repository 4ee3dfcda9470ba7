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
