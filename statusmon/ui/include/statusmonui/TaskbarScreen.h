// The screen the main dialog is placed on: its whole rectangle and the work area the taskbar leaves
// of it, with the taskbar's auto-hide and the remote-session state (both 0 here). Tests set it.
#pragma once

#include <QRect>

#include <optional>

struct TaskbarScreen {
    QRect geometry;
    QRect available;
    bool autoHide = false;
    bool remoteSession = false;

    // The primary screen as Qt has it, or the one a test set.
    static TaskbarScreen Current();
    // A test's screen; none goes back to Qt's.
    static void SetForTests(const std::optional<TaskbarScreen>& screen);
    // The taskbar's rectangle: the strip of the screen outside the work area; empty for none.
    QRect Taskbar() const;
};
