// tavinfo.xml, the store of the status-task numbers (device key -> number as the server gave it,
// and the event mask they were last written with), and the synchronisation pass that keeps one
// status task per watched device on the device-task server while alerts are wanted, and none
// otherwise, with the two timer nodes started or stopped alongside, and the print-job tasks that
// wake the alert program for a job sent to a listed device's queue while alerts on printing are on.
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
#include <utility>
#include <vector>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "AlertDeviceEntry.h"
#include "AlertTimerFile.h"
#include "common/TavTaskManager.h"

class TavInfoFile {
public:
    using StatusMap = std::map<std::wstring, std::wstring>;
    // Printer queue -> number of its print-job task.
    using SpoolerMap = std::map<std::wstring, std::wstring>;
    // The spooler changes a print-job task watches: a job added.
    static constexpr std::uint32_t kJobAdded = 0x100;

    // The current user's file, with the current user's timer file.
    TavInfoFile();
    // The file of a user's folder (<folder>/AlertSetting/tavinfo.xml), with that folder's timer file.
    explicit TavInfoFile(const std::filesystem::path& folder);

    const std::filesystem::path& path() const { return file_; }
    const AlertTimerFile& timerFile() const { return timers_; }

    // Loads the file, runs the pass on the server, brings the print-job tasks in line and writes the
    // file; false, nothing changed, when the server cannot be reached.
    bool Sync(const _QVR_ALERT_SETTING& settings, const std::vector<AlertDeviceEntry>& devices);
    // While alerts on printing are wanted, one print-job task (a spooler task of the job-added
    // change, waking the alert program) per printer queue a listed device names; the tasks of
    // queues no longer listed, or all of them when not wanted, deleted. A recorded task the server
    // forgot is made again, a task of a listed queue the file lost is taken back.
    void SyncSpoolerTasks(ITavTaskManager* server, bool wanted, const std::vector<AlertDeviceEntry>& devices);
    // The pass itself; the new mask goes to `newMask`.
    bool SyncStatusTasks(ITavTaskManager* server, const _QVR_ALERT_SETTING& settings,
                         const std::vector<AlertDeviceEntry>& devices, StatusMap& oldMap, StatusMap& newMap,
                         std::uint8_t oldMask, std::uint8_t& newMask);
    // Writes the map and mask; false when the file cannot be written.
    bool Save(const StatusMap& map, std::uint8_t mask);
    // Reads the file (the print-job tasks into Printers()); a damaged one is kept aside and reads
    // as empty.
    void Load(StatusMap& map, std::uint8_t& mask);
    // The map and mask of a document's bytes, and its print-job tasks when asked; false when they
    // do not parse.
    static bool Parse(std::string_view bytes, StatusMap& map, std::uint8_t& mask, SpoolerMap* printers = nullptr);

    // What the last pass kept on the server.
    const StatusMap& Recorded() const { return recorded_; }
    // The print-job tasks as they stand.
    const SpoolerMap& Printers() const { return printers_; }

private:
    void syncTimers(bool wanted, bool emailEnabled);
    void adoptUnrecorded(ITavTaskManager* server, const std::vector<AlertDeviceEntry>& devices,
                         StatusMap& oldMap, std::map<std::wstring, bool>& adopted);
    // The product's tasks on the server with their monitor records, none of those `skip` records.
    static std::vector<std::pair<ULONG, std::vector<BYTE>>> serverTasks(ITavTaskManager* server,
                                                                       const std::map<ULONG, bool>& skip);

    std::filesystem::path file_;
    AlertTimerFile timers_;
    StatusMap recorded_;
    SpoolerMap printers_;
};
