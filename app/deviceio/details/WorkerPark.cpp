#include "WorkerPark.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace QVR::DetailInfo {

namespace {

struct Left {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

struct Park {
    // Joins what is left when the program forgot to.
    ~Park() { join(true); }
    // Joins the ends that ran (every end with `all`).
    void join(bool all)
    {
        std::list<Left> taken;
        {
            std::lock_guard<std::mutex> l(lock);
            for (auto it = left.begin(); it != left.end();) {
                auto next = std::next(it);
                if (all || it->done->load())
                    taken.splice(taken.end(), left, it);
                it = next;
            }
        }
        for (Left& l : taken)
            l.thread.join();
    }
    std::mutex lock;
    std::list<Left> left;
};

Park& park()
{
    static Park p;
    return p;
}

} // namespace

void WorkerPark::Leave(std::function<void()> end)
{
    Park& p = park();
    p.join(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([end = std::move(end), done] {
        end();
        *done = true;
    });
    std::lock_guard<std::mutex> l(p.lock);
    p.left.push_back({std::move(thread), std::move(done)});
}

void WorkerPark::JoinAll()
{
    park().join(true);
}

} // namespace QVR::DetailInfo
