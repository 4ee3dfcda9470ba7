// What a front-end object keeps of its image engine: the engine thread, the run it supervises and
// the runs whose pipe threads ended late. At the object's end a run that is still going is ended
// (its own child only) and every thread is joined, so none works on the object after it.
#pragma once

#include "frame/EngineRun.h"
#include "frame/WorkerThread.h"

#include <memory>
#include <mutex>
#include <vector>

namespace scanframe {

class EngineHost {
public:
    // The engine thread.
    WorkerThread& thread() { return thread_; }
    // The run the engine thread supervises now, or none.
    void setRun(std::shared_ptr<EngineRun> run);
    // Keeps a run whose pipe threads have not ended yet, to be joined later.
    void keepLate(std::shared_ptr<EngineRun> run);
    // Ends a run still going, then joins the engine thread and every late pipe thread.
    void endAll();

private:
    std::mutex lock_;
    WorkerThread thread_;
    std::shared_ptr<EngineRun> run_;
    std::vector<std::shared_ptr<EngineRun>> late_;
};

} // namespace scanframe
