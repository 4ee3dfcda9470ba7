// The polling of the maker's USB printers for screen-print requests: a list of the attached
// printer-class devices, each marked when its device says it can ask for a screen print; every
// 2000 ms each marked printer is asked whether its panel asked for the whole screen or the active
// window, and a request starts the screen-print program beside the status panel's option program
// for the spooler printer of that port whose driver names the model. One instance, gScrPrt.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FrameParts.h"
#include "plat/usb.h"
#include "plat/usb_ports.h"

namespace oldwatch {

class CScrPrt : public IScreenPrintPolling {
public:
    // One attached printer.
    struct Device {
        std::string path;       // the platform's device path
        std::uint32_t port = 0; // its port number
        std::wstring deviceId;  // at most 511 characters
        bool screenPrint = false;
    };

    CScrPrt() = default;
    // Stops and waits for the thread.
    ~CScrPrt() override;

    bool StartPolling() override;
    void SuspendPolling() override;
    void ResumePolling() override;
    void DeviceArrived(const std::wstring& port) override;
    void DeviceRemoved(const std::wstring& port) override;
    bool Ended() const override { return !m_thread.joinable() || m_ended; }
    void Join() override;

    // A full scan adds every attached printer not yet listed (an arrival only the one of the port);
    // true.
    bool UpdateDeviceList(const std::wstring& arrivedPort = {});
    // The device's identification; empty when it cannot be read.
    static std::wstring GetDeviceID(plat::UsbDevice& device);
    // Whether the device can ask for screen prints ("EXT" in its identification, "SCR" in its
    // answer to E0 01 00), with its identification.
    static bool CheckScrPrtModel(plat::UsbDevice& device, std::wstring& deviceId);
    // The request (23 01 00): 1 the screen, 2 the active window, 0 none, -1 when it failed.
    static int PrintScreenData(plat::UsbDevice& device);
    // The request of a model's printer on a port: the first spooler printer of the port whose
    // driver holds the model starts the screen-print program; the user is told when none does.
    virtual void ExecScrPrtFunc(const std::wstring& model, const std::wstring& portName, int mode);
    // One pass over the marked printers.
    void PollOnce();

    std::vector<Device> Devices() const;
    // How long the started program is waited for.
    static constexpr std::uint32_t kProgramWaitMs = 7000;

private:
    void PollingThread();
    // Sleeps in short steps until the time passed or the stop flag is set.
    void Pause(std::uint64_t ms);
    // The frame's stop flag, or this object's end.
    bool Stopping() const;

    mutable std::mutex m_lock;
    std::vector<Device> m_devices;
    std::thread m_thread;
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_suspendLock;
    std::condition_variable m_resumed;
    bool m_suspended = false;
};

extern CScrPrt* gScrPrt;

} // namespace oldwatch
