// The visits of a screen that reads the device behind the UI manager's loading dialog. Each visit's
// read runs on a worker and closes the dialog when it ends, as the page's call waits in the dialog;
// the user's Stop ends the wait at once. A stopped visit's worker finishes its device read on its
// own and keeps nothing, its device exchanges stopped at once; the next visit's worker waits for it,
// never the window's thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "DeviceIO/DeviceFetch.h"
#include "uimanager/IUIManager.h"

class LoadingVisits {
public:
    explicit LoadingVisits(const wchar_t* dialog) : dialog_(dialog) {}
    ~LoadingVisits() { Join(); }
    LoadingVisits(const LoadingVisits&) = delete;
    LoadingVisits& operator=(const LoadingVisits&) = delete;

    // Starts the next visit's `load` (given the visit) on a worker and shows the dialog until the
    // load or the user ends it.
    template <class Load> void Start(IUIManager* ui, Load load)
    {
        std::thread previous = std::move(worker_);
        std::unique_lock<std::mutex> lock(lock_);
        const unsigned visit = ++visit_;
        keep_ = true;
        done_ = false;
        ended_ = false;
        dialogOpen_ = true;
        stop_ = std::make_shared<std::atomic<bool>>(false);
        lock.unlock();
        worker_ = std::thread([visit, load, stop = stop_, previous = std::move(previous)]() mutable {
            if (previous.joinable())
                previous.join();
            const QVR::DeviceIO::FetchStop exchanges(*stop);
            load(visit);
        });
        if (ui != nullptr)
            ui->ShowLoadingDialog(101, dialog_);
        // Closed by the load, or stopped by the user: no later close is this visit's.
        dialogOpen_ = false;
    }
    // Whether the visit is the latest one.
    bool Current(unsigned visit) const { return visit_ == visit; }
    // Whether the visit still wants what its worker reads.
    bool Wanted(unsigned visit) const { return keep_ && visit_ == visit; }
    // The worker's last step: the current visit's load is done and its dialog closes. A visit that
    // is no longer the latest touches nothing of the next one's, however the two interleave.
    void Ended(unsigned visit, IUIManager* ui)
    {
        bool close = false;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (visit_ != visit)
                return;
            done_ = true;
            close = dialogOpen_.exchange(false);
        }
        if (close && ui != nullptr)
            ui->CloseLoadingDialog(dialog_);
        std::lock_guard<std::mutex> lock(lock_);
        if (visit_ == visit)
            ended_ = true;
    }
    // Closes the visit's dialog while it is still up.
    void CloseDialog(IUIManager* ui)
    {
        if (dialogOpen_.exchange(false) && ui != nullptr)
            ui->CloseLoadingDialog(dialog_);
    }
    // Tells the worker to stop without waiting for it; one that has ended is joined.
    void Stop()
    {
        keep_ = false;
        if (stop_)
            *stop_ = true;
        if (ended_ && worker_.joinable())
            worker_.join();
    }
    // Stops and waits for the worker, as what it uses is taken down.
    void Join()
    {
        keep_ = false;
        if (stop_)
            *stop_ = true;
        if (worker_.joinable())
            worker_.join();
    }
    // No visit's load runs (true before the first).
    bool Done() const { return done_; }

private:
    const wchar_t* dialog_;
    std::mutex lock_; // a visit's start against an earlier visit's end
    std::atomic<bool> keep_{false};
    std::atomic<bool> done_{true};
    std::atomic<bool> ended_{true};
    std::atomic<bool> dialogOpen_{false};
    std::atomic<unsigned> visit_{0};
    std::shared_ptr<std::atomic<bool>> stop_; // the latest visit's: ends its worker's exchanges
    std::thread worker_;
};
