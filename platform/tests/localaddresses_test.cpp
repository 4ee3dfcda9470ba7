#include "plat/localaddresses.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int kNoNamespace = 77;

// The entry of the address in the list, or null.
const plat::InterfaceAddress* entryOf(const std::vector<plat::InterfaceAddress>& list,
                                      const std::string& text)
{
    for (const plat::InterfaceAddress& i : list)
        if (i.address.text == text)
            return &i;
    return nullptr;
}

// Runs ip with the arguments in this process's namespace; true when it exits with 0.
bool ip(const std::string& arguments)
{
    const std::string program = access("/usr/sbin/ip", X_OK) == 0 ? "/usr/sbin/ip" : "ip";
    return std::system((program + " " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// In a network namespace of its own: each change to its loopback interface shows in the next list,
// and a thread that moved to yet another namespace lists that one's. 0, or the failed step.
int listFollowsChanges()
{
    if (unshare(CLONE_NEWNET) != 0)
        return kNoNamespace;
    std::vector<plat::InterfaceAddress> list;
    if (!plat::interfaceAddresses(list) || entryOf(list, "127.0.0.1"))
        return 1;
    if (!ip("link set lo up") || !plat::interfaceAddresses(list))
        return 2;
    const plat::InterfaceAddress* lo = entryOf(list, "127.0.0.1");
    if (!lo || !(lo->flags & IFF_UP))
        return 3;
    if (!ip("addr add 198.51.100.9/24 dev lo") || !plat::interfaceAddresses(list))
        return 4;
    const plat::InterfaceAddress* added = entryOf(list, "198.51.100.9");
    if (!added || added->netmask.text != "255.255.255.0")
        return 5;
    int other = 0;
    std::thread([&] {
        std::vector<plat::InterfaceAddress> own;
        if (unshare(CLONE_NEWNET) != 0)
            other = kNoNamespace;
        else if (!plat::interfaceAddresses(own) || entryOf(own, "198.51.100.9") || entryOf(own, "127.0.0.1"))
            other = 6;
    }).join();
    if (other != 0)
        return other;
    if (!plat::interfaceAddresses(list) || !entryOf(list, "198.51.100.9"))
        return 7;
    if (!ip("addr del 198.51.100.9/24 dev lo") || !plat::interfaceAddresses(list) ||
        entryOf(list, "198.51.100.9"))
        return 8;
    if (!ip("link set lo down") || !plat::interfaceAddresses(list))
        return 9;
    lo = entryOf(list, "127.0.0.1");
    if (!lo || (lo->flags & IFF_UP))
        return 10;
    return 0;
}

// The texts of the addresses.
std::vector<std::string> texts(const std::vector<plat::ResolvedAddress>& addresses)
{
    std::vector<std::string> out;
    for (const plat::ResolvedAddress& a : addresses)
        out.push_back(a.text);
    return out;
}

// The interfaces give no loopback address, whatever the host name resolves to.
TEST(LocalAddresses, InterfacesGiveNoLoopbackAddress)
{
    for (const plat::ResolvedAddress& a : plat::localAddresses()) {
        EXPECT_TRUE(a.family == AF_INET || a.family == AF_INET6) << a.text;
        EXPECT_NE(a.text.rfind("127.", 0), 0u) << a.text;
        EXPECT_NE(a.text, "::1");
    }
    const std::vector<plat::ResolvedAddress> v4 = plat::localAddresses(AF_INET);
    EXPECT_EQ(plat::firstLocalIPv4(), v4.empty() ? std::string() : v4.front().text);
}

// Every address with its interface: loopback's with its index, mask and flags; the addresses of
// this computer are the others that are up.
TEST(LocalAddresses, InterfaceListHoldsLoopbackWithItsIndexMaskAndFlags)
{
    std::vector<plat::InterfaceAddress> all;
    ASSERT_TRUE(plat::interfaceAddresses(all));
    bool loopback = false;
    std::vector<std::string> others;
    for (const plat::InterfaceAddress& i : all) {
        if (i.address.text == "127.0.0.1") {
            loopback = true;
            EXPECT_TRUE(i.flags & IFF_LOOPBACK);
            EXPECT_EQ(i.index, if_nametoindex(i.name.c_str()));
            EXPECT_NE(i.index, 0u);
            EXPECT_EQ(i.netmask.text, "255.0.0.0");
        } else if ((i.flags & IFF_UP) && !(i.flags & IFF_LOOPBACK) && i.address.text != "::1") {
            others.push_back(i.address.text);
        }
    }
    EXPECT_TRUE(loopback);
    EXPECT_EQ(texts(plat::localAddresses()), others);
}

// Lists made one after the other follow the changes in between; a child in a namespace of its
// own makes them (skipped where namespaces cannot be made, unless CI=true).
TEST(LocalAddresses, InterfaceListFollowsEachChange)
{
    std::vector<plat::InterfaceAddress> before;
    ASSERT_TRUE(plat::interfaceAddresses(before)); // the parent's list is kept as the child starts
    const pid_t child = fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0)
        _exit(listFollowsChanges());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int step = WEXITSTATUS(status);
    if (step == kNoNamespace) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "network namespaces are required (CI=true)";
        GTEST_SKIP() << "network namespaces cannot be made here";
    }
    EXPECT_EQ(step, 0) << "the list missed the change of step " << step;
    std::vector<plat::InterfaceAddress> after;
    ASSERT_TRUE(plat::interfaceAddresses(after));
    EXPECT_TRUE(entryOf(after, "127.0.0.1"));
    EXPECT_FALSE(entryOf(after, "198.51.100.9"));
}

TEST(LocalAddresses, HookAnswersInPlaceOfTheInterfaces)
{
    plat::setLocalAddressesTestHook([] {
        return std::vector<std::string>{
            "127.0.1.1", "::1", "fd00::7", "not an address", "10.9.0.7", "::ffff:127.0.0.1", "10.9.0.8"};
    });
    EXPECT_EQ(texts(plat::localAddresses()), (std::vector<std::string>{"fd00::7", "10.9.0.7", "10.9.0.8"}));
    EXPECT_EQ(texts(plat::localAddresses(AF_INET6)), std::vector<std::string>{"fd00::7"});
    EXPECT_EQ(plat::firstLocalIPv4(), "10.9.0.7");
    plat::setLocalAddressesTestHook([] { return std::vector<std::string>{"127.0.1.1"}; });
    EXPECT_EQ(plat::firstLocalIPv4(), "");
    plat::setLocalAddressesTestHook({});
}

} // namespace
