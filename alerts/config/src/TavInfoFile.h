// tavinfo.xml, the store of the status-task numbers (device key -> number as the server gave it,
// and the event mask they were last written with), and the synchronisation pass that keeps one
// status task per watched device on the device-task server while alerts are wanted, and none
// otherwise, with the two timer nodes started or stopped alongside.
//
// The pass keeps the server and the file in step: a task the server no longer has is made again,
// a listed device's alert status task the file lost is found on the server and taken back, a task
// whose deletion failed stays recorded for the next pass, and keys are written escaped, so any
// key can be stored. A file that does not parse is kept aside.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "AlertDeviceEntry.h"
#include "AlertTimerFile.h"
#include "common/TavTaskManager.h"

class TavInfoFile {
public:
    using StatusMap = std::map<std::wstring, std::wstring>;

    // The current user's file, with the current user's timer file.
    TavInfoFile();
    // The file of a user's folder (<folder>/AlertSetting/tavinfo.xml), with that folder's timer file.
    explicit TavInfoFile(const std::filesystem::path& folder);

    const std::filesystem::path& path() const { return file_; }
    const AlertTimerFile& timerFile() const { return timers_; }

    // Loads the file, runs the pass on the server and writes the file; false, nothing changed,
    // when the server cannot be reached.
    bool Sync(const _QVR_ALERT_SETTING& settings, const std::vector<AlertDeviceEntry>& devices);
    // The pass itself; the new mask goes to `newMask`.
    bool SyncStatusTasks(ITavTaskManager* server, const _QVR_ALERT_SETTING& settings,
                         const std::vector<AlertDeviceEntry>& devices, StatusMap& oldMap, StatusMap& newMap,
                         std::uint8_t oldMask, std::uint8_t& newMask);
    // Writes the map and mask; false when the file cannot be written.
    bool Save(const StatusMap& map, std::uint8_t mask);
    // Reads the file; a damaged one is kept aside and reads as empty.
    void Load(StatusMap& map, std::uint8_t& mask);
    // The map and mask of a document's bytes; false when they do not parse.
    static bool Parse(std::string_view bytes, StatusMap& map, std::uint8_t& mask);

    // What the last pass kept on the server.
    const StatusMap& Recorded() const { return recorded_; }

private:
    void syncTimers(bool wanted, bool emailEnabled);
    void adoptUnrecorded(ITavTaskManager* server, const std::vector<AlertDeviceEntry>& devices,
                         StatusMap& oldMap, std::map<std::wstring, bool>& adopted);

    std::filesystem::path file_;
    AlertTimerFile timers_;
    StatusMap recorded_;
};
