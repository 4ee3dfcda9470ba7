// The single-instance listener of the first instance: a Unix socket in the user's runtime folder that
// takes a second instance's command line (only from the same user) into a one-place queue, and the
// sending side a second instance uses.
#pragma once

#include "QVRCommandLineInfo.h"

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class InstanceListener {
public:
    // How a hand-over ended, as the sender reads it.
    enum class SendResult {
        taken,      // queued (or the activation done) by the first instance
        busy,       // another request is still waiting there; nothing was queued
        refused,    // the listener refused the record or the sender
        noListener, // no listener of this user answers
    };

    // The process-wide listener, created on first use.
    static InstanceListener* Instance();
    // Stops and deletes the process-wide listener.
    static void DestroyInstance();

    InstanceListener() = default;
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Called on the listener thread: a request waits in the queue; an activation was asked for.
    void SetRequestPending(std::function<void()> handler);
    void SetActivateHandler(std::function<void()> handler);

    // Starts listening under the name; ignored when the name is empty or it already runs.
    // False when the socket cannot be made (the instance then runs without hand-over).
    bool Start(const std::wstring& name);
    // Ends the listener thread and waits for it; the socket is removed.
    void Stop();
    bool IsRunning() const { return running_; }

    // Takes the waiting request, if any (the main window's handler, on the UI thread).
    std::optional<QVRCommandLineInfo> TakeRequest();

    // A second instance hands its command line to the listener of that name.
    static SendResult SendCommandLine(const std::wstring& name, const QVRCommandLineInfo& info);
    // A second instance without a command asks the first one to come to the front.
    static SendResult SendActivate(const std::wstring& name);

    // The socket of a listener name in the user's runtime folder; empty when the name cannot be used.
    static std::filesystem::path SocketPath(const std::wstring& name);

    // The activation record and the one-byte answers.
    static constexpr std::string_view kActivateRecord = "QVRA\x01";
    static constexpr char kAnswerTaken = 'A';
    static constexpr char kAnswerBusy = 'B';
    static constexpr char kAnswerRefused = 'R';

private:
    // Accepts connections until told to stop.
    void Listen();
    // Reads one request from an accepted connection of this user and answers it.
    void Serve(int fd);

    int listenFd_ = -1;
    int stopFd_ = -1;
    std::filesystem::path socketPath_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::mutex queueLock_;
    std::deque<QVRCommandLineInfo> queue_;
    std::function<void()> requestPending_;
    std::function<void()> activate_;
};
