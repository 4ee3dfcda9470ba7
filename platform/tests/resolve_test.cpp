#include "plat/resolve.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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

// A bounded look-up gives the answer that comes in time; one that hangs ends with EAI_AGAIN at the
// bound, or at once when another thread cancels it (the next one runs) or abandons it (no later one
// runs).
TEST(Resolve, BoundedLookupEndsAtItsBoundOrWhenAbandoned)
{
    HookGuard guard;
    struct Gate {
        std::mutex lock;
        std::condition_variable open;
        bool released = false;
        int entered = 0;
    };
    auto gate = std::make_shared<Gate>();
    plat::setResolveTestHook([gate](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name == "slow.lab") {
            std::unique_lock<std::mutex> l(gate->lock);
            ++gate->entered;
            gate->open.notify_all();
            gate->open.wait(l, [&] { return gate->released; });
        }
        out = {plat::ResolvedAddress::fromNumeric("10.1.2.3")};
        return 0;
    });
    plat::BoundedLookup lookup;
    plat::ResolveQuery q;
    std::vector<plat::ResolvedAddress> out;
    ASSERT_EQ(lookup.resolve("fast.lab", q, out, 60000), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "10.1.2.3");
    EXPECT_EQ(lookup.resolve("slow.lab", q, out, 50), EAI_AGAIN);
    EXPECT_TRUE(out.empty());

    for (const bool forGood : {false, true}) {
        int code = 0;
        const int entered = gate->entered;
        std::thread waiter([&] { code = lookup.resolve("slow.lab", q, out, 3600000); });
        {
            std::unique_lock<std::mutex> l(gate->lock);
            gate->open.wait(l, [&] { return gate->entered == entered + 1; });
        }
        if (forGood)
            lookup.abandon();
        else
            lookup.cancelCurrent();
        waiter.join();
        EXPECT_EQ(code, EAI_AGAIN) << forGood;
        if (!forGood) {
            EXPECT_EQ(lookup.resolve("fast.lab", q, out, 60000), 0) << "a cancel ends only the look-up it found";
        }
    }
    EXPECT_EQ(lookup.resolve("fast.lab", q, out, 60000), EAI_AGAIN) << "abandoned for good";
    {
        std::lock_guard<std::mutex> l(gate->lock);
        gate->released = true;
    }
    gate->open.notify_all();
}

// Only the latest name is answered: one handed over while an older one hangs gives the older one up
// and is answered at once; the answer carries the addresses; nothing is answered once stopped, and the
// stop waits for no hung look-up.
TEST(Resolve, LatestLookupAnswersOnlyTheLatestName)
{
    HookGuard guard;
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool released = false;
        int entered = 0;
        std::vector<std::pair<std::string, int>> answers;
        std::string firstAddress;
    };
    auto gate = std::make_shared<Gate>();
    plat::setResolveTestHook([gate](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name == "slow.lab") {
            std::unique_lock<std::mutex> l(gate->lock);
            ++gate->entered;
            gate->changed.notify_all();
            gate->changed.wait(l, [&] { return gate->released; });
        }
        if (name == "none.lab")
            return EAI_NONAME;
        out = {plat::ResolvedAddress::fromNumeric("10.1.2.3")};
        return 0;
    });
    const auto answered = [gate](std::size_t n) {
        std::unique_lock<std::mutex> l(gate->lock);
        return gate->changed.wait_for(l, std::chrono::seconds(5), [&] { return gate->answers.size() >= n; });
    };
    {
        plat::LatestLookup lookup({}, 3600000,
                                  [gate](const std::string& name, int code, std::vector<plat::ResolvedAddress> found) {
                                      std::lock_guard<std::mutex> l(gate->lock);
                                      gate->answers.emplace_back(name, code);
                                      if (!found.empty())
                                          gate->firstAddress = found.front().text;
                                      gate->changed.notify_all();
                                  });
        lookup.lookUp("slow.lab");
        {
            std::unique_lock<std::mutex> l(gate->lock);
            ASSERT_TRUE(gate->changed.wait_for(l, std::chrono::seconds(5), [&] { return gate->entered == 1; }));
        }
        lookup.lookUp("fast.lab");
        ASSERT_TRUE(answered(1));
        lookup.lookUp("none.lab");
        ASSERT_TRUE(answered(2));
        lookup.lookUp("slow.lab");
        {
            std::unique_lock<std::mutex> l(gate->lock);
            ASSERT_TRUE(gate->changed.wait_for(l, std::chrono::seconds(5), [&] { return gate->entered == 2; }));
        }
        lookup.stop();
        lookup.lookUp("fast.lab");
    }
    std::lock_guard<std::mutex> l(gate->lock);
    EXPECT_EQ(gate->answers, (std::vector<std::pair<std::string, int>>{{"fast.lab", 0}, {"none.lab", EAI_NONAME}}))
        << "the older name given up, nothing after the stop";
    EXPECT_EQ(gate->firstAddress, "10.1.2.3");
    gate->released = true;
    gate->changed.notify_all();
}

} // namespace
