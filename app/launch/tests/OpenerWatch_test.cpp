// The desktop's opener watched on the Qt loop: the caller returns at once, a failure the opener
// reports reaches the caller's function there, and nothing else does.
#include "launch/OpenerWatch.h"

#include "qvrtest/home.h"
#include "qvrtest/pumpuntil.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The desktop's opener: a stand-in first on PATH that runs the script's body.
void useOpener(const std::string& body)
{
    const fs::path bin = qvrtest::currentHome().root() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open", std::ios::trunc) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    if (path.rfind(bin.string() + ":", 0) != 0)
        ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
}

} // namespace

TEST(OpenerWatch, AFailureIsToldOnTheLoopAndTheCallerDoesNotWait)
{
    static int argc = 1;
    static char name[] = "qvrlaunch_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    struct Case {
        const char* opener;
        bool withContext;
        bool contextGoes;
        bool told;
    } cases[] = {
        {"sleep 0.3; exit 3", false, false, true}, // a browser that refuses to start
        {"sleep 0.3; exit 3", true, false, true},
        {"sleep 0.3; exit 3", true, true, false}, // the window that asked is gone by then
        {"sleep 0.3; exit 0", false, false, false},
        {"exec sleep 2", false, false, false}, // still running after the wait: handed on
    };
    for (const Case& c : cases) {
        useOpener(c.opener);
        auto context = std::make_unique<QObject>();
        std::vector<std::wstring> told;
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(OpenerWatch::Open("https://127.0.0.1/page", c.withContext ? context.get() : nullptr,
                                      [&](const std::wstring& text) { told.push_back(text); }));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500)) << c.opener;
        if (c.contextGoes)
            context.reset();
        // A failure comes within a second; what is not told is given as long.
        qvrtest::PumpUntil([&] { return !told.empty(); }, c.told ? 5 : 1);
        ASSERT_EQ(told.size(), c.told ? 1u : 0u) << c.opener;
        if (c.told) {
            EXPECT_EQ(told[0], L"The desktop could not open https://127.0.0.1/page. A desktop browser may "
                               L"refuse to start for the root user.");
        }
    }
    EXPECT_FALSE(OpenerWatch::Open("", nullptr, [](const std::wstring&) {}));

    // The outcome either way, for a caller that acts on it.
    struct Outcome {
        const char* opener;
        bool opened;
    } outcomes[] = {{"sleep 0.3; exit 3", false}, {"sleep 0.3; exit 0", true}};
    for (const Outcome& o : outcomes) {
        useOpener(o.opener);
        std::vector<bool> got;
        ASSERT_TRUE(OpenerWatch::OpenThen("https://127.0.0.1/page", nullptr,
                                          [&](bool opened) { got.push_back(opened); }));
        EXPECT_TRUE(got.empty());
        EXPECT_TRUE(qvrtest::PumpUntil([&] { return !got.empty(); }, 5)) << o.opener;
        EXPECT_EQ(got, std::vector<bool>{o.opened}) << o.opener;
    }
}
