// What a front-end object and the pipe threads of one engine run share: the text on its way into
// the engine's input and the readers of its output and error text. A caller writes its text itself
// when the input pipe has room and reads the output itself while it waits for a report; the pipe
// threads do both whenever no caller does, so a full pipe never blocks a caller and output that
// comes while nobody waits is still handled.
#pragma once

#include "frame/EngineRun.h"
#include "frame/PipeReader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace scanframe {

// Bytes on their way into a pipe, written so that no write waits: pieces of at most PIPE_BUF bytes
// to a non-blocking end, each of which goes whole or, while the pipe has no room for it, not at all.
// What the pipe does not take now waits for the next push.
class EngineInput {
public:
    enum class Push {
        done,   // nothing waits any more
        full,   // the pipe has no room for the rest now
        failed, // the write failed (the engine has gone); the bytes are dropped
    };

    // Begins the bytes of a text; those of the text before must have gone (idle()).
    void begin(std::string bytes);
    bool idle() const { return sent_ == bytes_.size(); }
    // Writes what the pipe takes now; the pipe's end is non-blocking (EngineLink makes it so).
    Push push(plat::Pipe& pipe);
    void clear();
    // Waits at most timeoutMs for room in the pipe (or its reader's end).
    static bool waitRoom(const plat::Pipe& pipe, int timeoutMs);

private:
    std::string bytes_;
    std::size_t sent_ = 0;
};

struct EngineLink {
    EngineLink(std::shared_ptr<EngineRun> run, std::size_t maxRead)
        : run(std::move(run)), output(this->run->output(), maxRead), errors(this->run->errors(), maxRead)
    {
        this->run->input().setNonBlocking();
    }

    // Writes what the input pipe takes now of the text on its way, then of the pending text
    // (`text` while `pending`), which is cleared once written whole unless it was replaced
    // meanwhile; `written` is told of each text written whole. Under the object's lock.
    EngineInput::Push pump(std::wstring& text, bool& pending,
                           const std::function<void(const std::wstring&)>& written = {});

    std::shared_ptr<EngineRun> run;
    EngineInput input;                    // the object's lock
    std::wstring inputText;               // the text input holds the bytes of (the object's lock)
    PipeReader output;                    // the object's OutputReading
    PipeReader errors;                    // as the object says
    std::atomic<int> callerReads{0};      // callers waiting on the output themselves
    std::atomic<bool> outputEnded{false}; // a caller saw the output's end
    std::atomic<bool> ending{false};      // the engine has ended: handling of its output stops
};

// Who reads an object's engine output and handles it: one thread at a time, either a caller that
// waits for a report or, whenever none does, the output pipe thread.
class OutputReading {
public:
    // Handles a chunk of the link's output.
    using Handle =
        std::function<void(EngineLink& link, const std::wstring& chunk, const std::atomic<bool>& stop)>;

    // The output pipe thread's loop, until its stop request.
    void pipeThread(EngineLink& link, const std::atomic<bool>& stop, unsigned pauseMs, const Handle& handle);
    // A caller's wait between two looks, at most until `until`: the output of the run going now
    // (`current`, under `lock`) is read and handled here; without one whose output goes on, or
    // while this thread reads it already further up (an event sink's call), a wait for `changed`.
    void callerWait(std::recursive_mutex& lock, const std::shared_ptr<EngineLink>& current,
                    std::condition_variable_any& changed, std::chrono::steady_clock::time_point until,
                    const Handle& handle);

private:
    // Takes the turn, waiting at most until `until`; false when the time came first or this thread
    // has the turn already.
    bool takeTurn(std::chrono::steady_clock::time_point until);
    void endTurn();
    // Reads what waits of the output and hands it on; false once the output has ended.
    static bool take(EngineLink& link, const std::atomic<bool>& stop, const Handle& handle);
    // The wait for output here; false when it is left to `changed`.
    bool readHere(EngineLink* link, std::chrono::steady_clock::time_point until, const Handle& handle);

    std::mutex lock_;
    std::condition_variable free_;
    bool busy_ = false;      // a thread has the turn (lock_)
    std::thread::id holder_; // which one (lock_)
};

} // namespace scanframe
