// Tests whose outside tool may be missing: a skip on a developer's machine, a failure under CI=true,
// where install-deps has brought every tool.
//
//   if (!toolThere)
//       QVRTEST_SKIP_UNLESS_CI("dbus-monitor missing");
#pragma once

#include <cstdlib>
#include <string_view>

namespace qvrtest {

// True when the environment has CI=true: every test must run.
inline bool everyTestRequired()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

} // namespace qvrtest

// Ends the current test: a skip with the reason, or a failure when CI=true.
#define QVRTEST_SKIP_UNLESS_CI(reason)                                                                       \
    do {                                                                                                     \
        if (::qvrtest::everyTestRequired())                                                                  \
            FAIL() << "required under CI=true: " << (reason);                                                \
        GTEST_SKIP() << (reason);                                                                            \
    } while (0)
