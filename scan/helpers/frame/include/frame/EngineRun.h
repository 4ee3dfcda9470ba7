// One start of the image engine Pictor for a front-end library: the program lies in the library's
// folder (its path is the library's with the library's file name replaced by "Pictor"), runs with
// its three standard streams piped and the temporary folder as its working folder. Its pipe threads
// get stop requests of this run alone, so a thread that ends late never works on a later run.
#pragma once

#include "frame/WorkerThread.h"
#include "plat/process.h"

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

namespace scanframe {

class EngineRun {
public:
    EngineRun() = default;
    ~EngineRun();
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    // The library's path with every libraryFileName in it replaced by "Pictor" (exact text); empty
    // when the name is not in the path.
    static std::filesystem::path programPath(const std::filesystem::path& libraryPath,
                                             std::string_view libraryFileName);

    // Starts the program; false when it cannot run (error() tells why).
    bool start(const std::filesystem::path& program);
    int error() const { return process_.error(); }
    plat::Pipe& input() { return process_.stdinPipe(); }
    plat::Pipe& output() { return process_.stdoutPipe(); }
    plat::Pipe& errors() { return process_.stderrPipe(); }

    // Starts a pipe thread; its body runs until it sees its stop request.
    void startThread(std::function<void(const std::atomic<bool>& stop)> body);
    // Looks every pollMs whether the program still runs, until it has ended.
    void superviseUntilExit(unsigned pollMs);
    // Asks every pipe thread to stop and waits at most limitMs for each, in start order; true when
    // all have ended.
    bool stopThreads(std::uint64_t limitMs);
    // Whether every pipe thread has ended.
    bool threadsDone() const;
    // Ends the program at once (its own process id only).
    void kill();
    // Joins every pipe thread, without limit.
    void joinThreads();

private:
    struct PipeThread {
        std::atomic<bool> stop{false};
        WorkerThread thread;
    };

    std::mutex processLock_;
    plat::Process process_;
    std::deque<PipeThread> threads_;
};

} // namespace scanframe
