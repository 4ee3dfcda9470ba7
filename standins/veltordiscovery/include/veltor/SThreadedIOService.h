// The framework's threaded I/O service: jobs posted to it run on its worker threads, in the order
// they came, each job on one worker. Started on first need; Stop lets the jobs under way end (their
// waits end at once), drops the ones still waiting and joins the workers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace VeltorFramework::Common {

class SThreadedIOService {
public:
    using Job = std::function<void()>;

    // A service of that many workers, none running yet.
    explicit SThreadedIOService(unsigned workers);
    // Stops and joins.
    ~SThreadedIOService();
    SThreadedIOService(const SThreadedIOService&) = delete;
    SThreadedIOService& operator=(const SThreadedIOService&) = delete;

    // Starts the workers; a started service stays as it is. A stopped service starts again.
    void Start();
    // Queues a job for the workers; false once the service is stopping.
    bool Post(Job job);
    // Ends the service: no new job, the waiting ones dropped, the workers joined. Not from a worker.
    void Stop();
    // Waits the milliseconds (through the process's clock), or less when the service stops: true
    // when it is stopping. For jobs that wait between attempts.
    bool WaitOrStop(std::uint32_t ms);
    bool Running() const;

private:
    // One worker: jobs until the service stops.
    void Work();

    const unsigned workers_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

} // namespace VeltorFramework::Common
