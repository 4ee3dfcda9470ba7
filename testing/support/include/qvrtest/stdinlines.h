#pragma once
// A browser test program's commands: each line on standard input goes to the handler on the Qt
// loop; the end of the input ends the loop at once (no window is asked to close first, so one that
// refuses cannot keep the program running).
#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace qvrtest {

// A browser test program's own bound, a safety net only (the end of its input ends it): the test's
// time the runner gives (QVR_BROWSER_TEST_SECONDS), or `otherwiseMs` without it.
inline int browserTestMs(int otherwiseMs)
{
    const char* seconds = std::getenv("QVR_BROWSER_TEST_SECONDS");
    const long s = seconds ? std::strtol(seconds, nullptr, 10) : 0;
    return s > 0 && s < 24 * 3600 ? static_cast<int>(s * 1000) : otherwiseMs;
}

// Hands every complete line read from standard input to `handle`; keep the notifier while the loop runs.
inline std::unique_ptr<QSocketNotifier> onStdinLines(QCoreApplication& app,
                                                     std::function<void(const std::string&)> handle)
{
    auto input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QSocketNotifier* notifier = input.get();
    QObject::connect(notifier, &QSocketNotifier::activated, &app,
                     [&app, notifier, pending = std::string(), handle = std::move(handle)]() mutable {
                         char buffer[256];
                         const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                         if (n <= 0) {
                             notifier->setEnabled(false);
                             app.exit(0);
                             return;
                         }
                         pending.append(buffer, static_cast<std::size_t>(n));
                         for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                             const std::string line = pending.substr(0, end);
                             pending.erase(0, end + 1);
                             handle(line);
                         }
                     });
    return input;
}

} // namespace qvrtest
