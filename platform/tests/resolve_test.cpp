#include "plat/resolve.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>

namespace {

// Removes the hook when the test ends.
struct HookGuard {
    ~HookGuard() { plat::setResolveTestHook({}); }
};

TEST(Resolve, NumericTextsAndLocalhost)
{
    std::vector<plat::ResolvedAddress> out;
    ASSERT_EQ(plat::resolveHost("127.0.0.7", AF_UNSPEC, out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].family, AF_INET);
    EXPECT_EQ(out[0].text, "127.0.0.7");
    ASSERT_EQ(plat::resolveHost("::1", AF_INET6, out), 0);
    ASSERT_EQ(out.size(), 1u) << "each address once, not once per socket type";
    EXPECT_EQ(out[0].text, "::1");
    EXPECT_NE(plat::resolveHost("127.0.0.7", AF_INET6, out), 0);
    EXPECT_TRUE(out.empty());
    for (const std::string& bad : {std::string(), std::string("a\0b", 3), std::string(2000, 'a')})
        EXPECT_EQ(plat::resolveHost(bad, AF_UNSPEC, out), EAI_NONAME);
    EXPECT_EQ(plat::ResolvedAddress::fromNumeric("fe80::1%1").family, AF_INET6);
    EXPECT_EQ(plat::ResolvedAddress::fromNumeric("printer").family, AF_UNSPEC);
}

TEST(Resolve, HookAnswersInPlaceOfTheResolver)
{
    HookGuard guard;
    std::vector<std::string> asked;
    plat::setResolveTestHook([&](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        asked.push_back(name);
        if (name != "printer.lab")
            return EAI_NONAME;
        out = {plat::ResolvedAddress::fromNumeric("fd00::5"), plat::ResolvedAddress::fromNumeric("10.9.8.7")};
        return 0;
    });
    std::vector<plat::ResolvedAddress> out;
    ASSERT_EQ(plat::resolveHost("printer.lab", AF_UNSPEC, out), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].text, "fd00::5");
    plat::ResolveQuery q;
    q.family = AF_INET;
    q.service = "161";
    ASSERT_EQ(plat::resolveHost("printer.lab", q, out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in&>(out[0].address).sin_port), 161);
    EXPECT_EQ(plat::resolveHost("localhost", AF_UNSPEC, out), EAI_NONAME);
    ASSERT_EQ(plat::resolveHost("10.0.0.9", AF_UNSPEC, out), 0) << "a numeric text needs no hook";
    EXPECT_EQ(out[0].text, "10.0.0.9");
    EXPECT_EQ(asked, (std::vector<std::string>{"printer.lab", "printer.lab", "localhost"}));
}

} // namespace
