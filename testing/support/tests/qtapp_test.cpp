#include "qvrtest/child.h"
#include "qvrtest/qtapp.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

// The child side: shows windows under the shared application, then lets the program end normally,
// which destroys the application among the statics.
TEST(QtAppChild, DISABLED_ShowsWindows)
{
    ASSERT_EQ(qvrtest::childRole(), "window");
    QApplication& app = qvrtest::qtApp("qtapp_test");
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(&app, QApplication::instance());
}

// A test may show a window under the shared application: the program still ends with 0.
TEST(QtApp, ProgramThatShowedAWindowEndsCleanly)
{
    const qvrtest::ChildResult r = qvrtest::runSelf("QtAppChild.DISABLED_ShowsWindows", {{"QVR_CHILD_ROLE", "window"}}, 60000);
    EXPECT_TRUE(r.ok()) << r.describe();
}
