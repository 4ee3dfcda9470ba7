#include "qvrtest/stdinlines.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A window whose close box is refused, as the alert windows do.
class StubbornWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

// Lines split across reads reach the handler whole, and the end of the input ends the loop though a
// shown window refuses to close.
TEST(StdinLines, WholeLinesThenTheEndQuitsPastAWindowThatStays)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "stdinlines_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int saved = ::dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(::dup2(ends[0], STDIN_FILENO), 0);
    ::close(ends[0]);
    StubbornWindow window;
    window.show();

    std::vector<std::string> lines;
    ASSERT_EQ(::write(ends[1], "one\ntw", 6), 6);
    auto input = qvrtest::onStdinLines(app, [&](const std::string& line) {
        lines.push_back(line);
        if (line == "one") {
            // The rest of the second line, then the end of the input.
            EXPECT_EQ(::write(ends[1], "o\n", 2), 2);
            ::close(ends[1]);
        }
    });
    QTimer::singleShot(60000, &app, [&app] { app.exit(1); }); // only a safety net
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(window.isVisible());

    input.reset();
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
}
