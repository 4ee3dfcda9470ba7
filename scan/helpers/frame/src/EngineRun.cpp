// Starting, supervising and stopping one run of the image engine.
#include "frame/EngineRun.h"

#include "plat/folders.h"

#include <chrono>
#include <thread>

namespace scanframe {

// Joins what is left.
EngineRun::~EngineRun()
{
    joinThreads();
}

// The engine's path beside the library.
std::filesystem::path EngineRun::programPath(const std::filesystem::path& libraryPath,
                                             std::string_view libraryFileName)
{
    std::string path = libraryPath.string();
    bool replaced = false;
    for (std::size_t at = path.find(libraryFileName); !libraryFileName.empty() && at != std::string::npos;
         at = path.find(libraryFileName, at + 6)) {
        path.replace(at, libraryFileName.size(), "Pictor");
        replaced = true;
    }
    return replaced ? std::filesystem::path(path) : std::filesystem::path();
}

// Starts the program with no arguments and its three streams piped.
bool EngineRun::start(const std::filesystem::path& program)
{
    plat::ProcessOptions options;
    options.workingDir = plat::tempDir();
    options.pipeStdin = options.pipeStdout = options.pipeStderr = true;
    std::error_code ec;
    if (!std::filesystem::is_directory(options.workingDir, ec))
        options.workingDir.clear();
    std::lock_guard g(processLock_);
    return !program.empty() && process_.start(program, {}, options);
}

// Starts one pipe thread with its own stop request.
void EngineRun::startThread(std::function<void(const std::atomic<bool>& stop)> body)
{
    PipeThread& t = threads_.emplace_back();
    t.thread.start([&t, body = std::move(body)] { body(t.stop); });
}

// Polls the program's end.
void EngineRun::superviseUntilExit(unsigned pollMs)
{
    for (;;) {
        {
            std::lock_guard g(processLock_);
            if (!process_.running())
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

// Sets every stop request, then waits for each thread in turn.
bool EngineRun::stopThreads(std::uint64_t limitMs)
{
    for (PipeThread& t : threads_)
        t.stop.store(true);
    bool all = true;
    for (PipeThread& t : threads_)
        all = t.thread.waitFor(limitMs) && all;
    return all;
}

// Whether every pipe thread has returned.
bool EngineRun::threadsDone() const
{
    for (const PipeThread& t : threads_)
        if (!t.thread.done())
            return false;
    return true;
}

// Kills the run's own child.
void EngineRun::kill()
{
    std::lock_guard g(processLock_);
    process_.kill();
}

// Joins every pipe thread.
void EngineRun::joinThreads()
{
    for (PipeThread& t : threads_) {
        t.stop.store(true);
        t.thread.join();
    }
}

} // namespace scanframe
