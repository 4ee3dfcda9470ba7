// The end of a front-end object's engine.
#include "frame/EngineHost.h"

namespace scanframe {

// Records the run being supervised.
void EngineHost::setRun(std::shared_ptr<EngineRun> run)
{
    std::lock_guard g(lock_);
    run_ = std::move(run);
}

// Keeps a run with late pipe threads.
void EngineHost::keepLate(std::shared_ptr<EngineRun> run)
{
    std::lock_guard g(lock_);
    late_.push_back(std::move(run));
}

// Kills a run still going, then joins everything.
void EngineHost::endAll()
{
    std::shared_ptr<EngineRun> running;
    {
        std::lock_guard g(lock_);
        running = run_;
    }
    if (running && !thread_.done())
        running->kill();
    thread_.join();
    std::vector<std::shared_ptr<EngineRun>> late;
    {
        std::lock_guard g(lock_);
        late.swap(late_);
        run_.reset();
    }
    for (auto& run : late)
        run->joinThreads();
}

} // namespace scanframe
