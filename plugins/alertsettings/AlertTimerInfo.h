// alerttimerinfo.xml as the alert settings write it: the two intervals the settings ask for (the
// pollinginterval of each mergemontask, in ms), everything the alert configuration library keeps
// there (its task ids) left as it is. Every change is made under the library's settings mutex.
#pragma once

#include <optional>
#include <string>

class AlertTimerInfo {
public:
    // The alert configuration library's settings mutex and its wait.
    static constexpr const wchar_t* kMutexName =
        L"{8D4072E0-23CB-42B9-B87F-5BD085DEED00}_ALERT_SETTING_ACCESS";
    static constexpr unsigned kWaitMs = 1000;

    // What a write replaced: whether the file was there, and its two intervals.
    struct Previous {
        bool existed = false;
        std::optional<std::wstring> deviceMs;
        std::optional<std::wstring> emailMs;
    };

    // Sets both intervals (a new file gets both sections with empty task ids); false when the
    // mutex was not obtained or the file not written.
    static bool Write(const std::wstring& path, const std::wstring& deviceMs, const std::wstring& emailMs,
                      Previous* before = nullptr);
    // Puts the intervals back as they were; a file made by the write goes again while it records
    // no task.
    static bool Restore(const std::wstring& path, const Previous& before);
};
