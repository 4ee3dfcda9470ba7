// The current status of the devices screens watch: one worker per device key reads the device's 8
// status bytes every period and decodes them with the device's status-monitor document when they
// change; the screens start and pause the watching and ask for the decoded text.
#pragma once

#include "StatusWorker.h"
#include "common/DeviceData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class IUIManagerServices;
class SnmpStatusReader;

class StatusMonitor {
public:
    static constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
    // The pause between two reads of one device.
    static constexpr std::uint64_t kPeriodMs = 3000;

    // A monitor that tells `ui` of level changes (none when null).
    explicit StatusMonitor(IUIManagerServices* ui);
    // Stops every worker and waits for them.
    ~StatusMonitor();
    StatusMonitor(const StatusMonitor&) = delete;
    StatusMonitor& operator=(const StatusMonitor&) = delete;

    // Adds a worker for the record's key, or gives the existing one the record; writes the key.
    bool startMonitor(DeviceData record, std::wstring& key);
    // Starts or resumes the key's worker; kFail for an unknown key.
    std::int32_t startMonitor(const std::wstring& key);
    // Pauses the key's worker; kFail for an unknown key or a worker without thread.
    std::int32_t stopMonitor(const std::wstring& key);
    // level + ":" + description; tells the user interface when the level changed.
    std::int32_t getDevStatusDesc(const std::wstring& key, std::wstring& out);
    // Tells the user interface in force of the level word; 0.
    int refreshDeviceStatus(const std::wstring& levelWord);

    // Model name, "_", then the USB port name, the IPv6 or the IPv4 address.
    static bool GetDeviceKey(DeviceData record, std::wstring& key);
    // The worker's last 8 status bytes; kFail for an unknown key (buffer untouched).
    std::int32_t GetStatusBytes(const std::wstring& key, std::uint8_t (&out)[8]);

    // The worker thread: reads, compares, decodes and sleeps until stopped.
    void WorkerProc(StatusWorker& worker);
    // One read of the record's status with the SNMP read community; false when the device gave none.
    static bool ReadStatus(const DeviceData& record, const std::wstring& community,
                           DeviceStatusBytes& status);
    // The same read through a reader kept across reads (a worker's).
    static bool ReadStatus(SnmpStatusReader& reader, const DeviceData& record, const std::wstring& community,
                           DeviceStatusBytes& status);

private:
    StatusWorker* Find(const std::wstring& key);

    IUIManagerServices* ui_;
    std::mutex lock_;
    std::map<std::wstring, std::unique_ptr<StatusWorker>> workers_;
};
