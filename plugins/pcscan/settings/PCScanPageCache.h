// The state of the main page document that the user-interface thread and the main application's
// prefetch worker share: not built, being built, ready or failed. One caller builds; a request
// that finds a build waits for it within a bound, running the pump meanwhile (on the GUI thread
// the pump runs its event loop, so that the build can show a message there).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class PCScanPageCache {
public:
    enum State { NotBuilt = 0, Building = 1, Ready = 2, Failed = 3 };
    // What a request is to do.
    enum Outcome { Build, UseReady, TimedOut };

    // Waits of at most `bound`; the pump runs between short waits (none when empty).
    explicit PCScanPageCache(std::chrono::milliseconds bound = std::chrono::seconds(60),
                             std::function<void()> pump = {});

    // Ready: use the page. Not built or failed: the caller builds (and must call Finish). Being
    // built: waits for the build, and builds itself when that build failed or was invalidated.
    Outcome Acquire();
    // The build's end; a build that was invalidated meanwhile leaves the state not built.
    void Finish(bool built);
    // The page no longer shows what it must: the next request builds again.
    void Invalidate();
    // The page that was just saved is the current one.
    void MarkReady();
    State Current() const;

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    State state_ = NotBuilt;
    unsigned generation_ = 0; // raised by every invalidation
    unsigned building_ = 0;   // the generation the running build started in
    std::chrono::milliseconds bound_;
    std::function<void()> pump_;
};
