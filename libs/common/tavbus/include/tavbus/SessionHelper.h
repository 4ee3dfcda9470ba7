// Whether this process may send the live-update notice: only from the session that has the seat's
// console, on every system where several sessions can run at once. The sessions are the login
// manager's (org.freedesktop.login1 on the system bus); without it the session functions are
// missing and no such notice goes out.
#pragma once

#include "OEMFramework/CSystemHelper.h"

class SessionHelper {
public:
    // Looks for the login manager.
    SessionHelper();
    ~SessionHelper();
    SessionHelper(const SessionHelper&) = delete;
    SessionHelper& operator=(const SessionHelper&) = delete;

    // The kind of the running system, from CSystemHelper::RunningVersion through KindOf.
    int GetWindowsKind();
    // The kind of a system version: 0 none or an NT system other than 4, 5 and 6; 1 the 9x family
    // from minor 10; 2 NT 5.0; 3 the 9x family below minor 10 or any other platform; 4 NT 4; 5 NT
    // 5.x above 0; 6 NT 6.x.
    static int KindOf(const OSVERSIONINFOEXW& version);
    // Whether several sessions can run at once: kinds 5 and 6, and NT systems above 6.
    static bool IsMultiSession(const OSVERSIONINFOEXW& version);
    // The notice through a temporary enrolment object.
    bool NotifyLiveUpdate();
    // The notice, from the console's session only where sessions are several; raises nothing.
    void NotifyLiveUpdateFromConsole();
    // Whether this process's session has the seat's console and is not locked (its input can be
    // had); false without the login manager.
    static bool IsActiveConsoleUnlocked();
    // Whether the login manager's functions were found.
    static bool HasSessionFunctions();
};
