// The user preferences of the main application as the popups plug-in holds them: the user mode, the
// user-mode popup, the tray icon's menu entries and two stored log-ins. Passwords are plain here
// and wiped when the record goes; the file keeps them protected.
#pragma once

#include <string>

#include "plat/secret.h"

struct PreferenceRecord {
    // One stored log-in.
    struct Login {
        bool inUse = false;
        std::wstring userId;
        std::wstring password;
    };

    PreferenceRecord() = default;
    PreferenceRecord(const PreferenceRecord&) = default;
    PreferenceRecord& operator=(const PreferenceRecord&) = default;
    // Wipes both passwords.
    ~PreferenceRecord()
    {
        plat::wipeSecret(advanced.password);
        plat::wipeSecret(accounting.password);
    }

    std::wstring userMode = L"0";
    bool showUserModePopup = true;
    Login advanced;
    Login accounting;
    bool trayWex = true;
    bool trayTonerOrder = true;
    bool trayAlertSettings = false;
    bool trayAlertList = false;
    // On by default: the system counts as a version above 5.0.
    bool trayScreenPrint = true;
    bool trayDefault = true;
};
