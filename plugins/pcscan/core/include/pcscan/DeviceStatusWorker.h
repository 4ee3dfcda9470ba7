// The status line of a settings page: one worker thread at a time asks the main application for
// the selected device's status and leaves the answer here for the page to fetch later. The
// PC-scan plug-in asks for the scanner status, the PC-fax plug-in for the fax status. The owner
// joins the worker (Join) before the UI manager or the owner goes away.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class IUIManager;

class DeviceStatusWorker {
public:
    // The request sent to the main application ("GET_SCANNER_STATUS", "GET_FAX_STATUS").
    explicit DeviceStatusWorker(std::wstring request);
    ~DeviceStatusWorker();
    DeviceStatusWorker(const DeviceStatusWorker&) = delete;
    DeviceStatusWorker& operator=(const DeviceStatusWorker&) = delete;

    // Starts a worker that asks the manager, unless one runs: the text becomes "Not Available"
    // and stops being valid until the worker ends. True when a worker was started.
    bool Start(IUIManager* manager);
    bool Running() const;
    // The finished worker's text ("Not available" when it was empty); empty before a worker ended.
    std::wstring Answer() const;
    // The text as it stands counts as the answer (a fresh page, before any worker ran).
    void MarkValid();
    // Waits for a running worker to end.
    void Join();

    // The longest status text kept (the main application's reply buffer less its zero).
    static constexpr std::size_t kMaxChars = 99;

private:
    // The worker: asks, keeps the reply, marks it valid.
    void Run(IUIManager* manager);

    const std::wstring request_;
    mutable std::mutex lock_; // the thread and the text
    std::thread thread_;
    std::wstring text_;
    std::atomic<bool> valid_{false};
    std::atomic<bool> running_{false};
};
