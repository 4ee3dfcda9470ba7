#include "plat/localaddresses.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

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
