// Change watchers: one QThread each, with a QFileSystemWatcher on the folder, its subfolders and
// every file in them (a directory watch alone misses a file written in place).
#include "ChangeWatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFileSystemWatcher>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <mutex>
#include <semaphore>
#include <vector>

// The watcher thread's receiver of wake-ups: each one runs the calls posted so far.
class WatcherInbox final : public QObject {
public:
    explicit WatcherInbox(std::function<void()> wake) : wake_(std::move(wake)) {}
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        wake_();
        return true;
    }

private:
    std::function<void()> wake_;
};

// The watcher thread: its loop serves registrations and change signals.
class WatcherThread final : public QThread {
public:
    // folder: the tree to watch; empty with `signalOnly`, whose changes come through notify().
    WatcherThread(QString folder, bool signalOnly)
        : folder_(std::move(folder)), signalOnly_(signalOnly), inbox_([this] { runCalls(); })
    {
        inbox_.moveToThread(this);
    }
    ~WatcherThread() override { stop(); }

    // Runs `call` on the thread, after every call posted before it; false when the thread no
    // longer serves calls.
    bool post(std::function<void()> call)
    {
        if (ended_.load())
            return false;
        {
            std::lock_guard guard(callsLock_);
            calls_.push_back(std::move(call));
        }
        QCoreApplication::postEvent(&inbox_, new QEvent(QEvent::User));
        return true;
    }

    // Posts WMU_BOOK_CHANGED to the registered windows, from any thread.
    void notify()
    {
        post([this] { tellWindows(); });
    }

    // Starts the thread and waits until it watches its tree or has ended.
    void startWatching()
    {
        start();
        ready_.acquire();
    }

    // Ends the loop and waits for the thread (once).
    void stop()
    {
        ended_.store(true);
        quit();
        wait();
        if (!joined_) {
            done_.acquire(); // orders the thread's last steps before what follows here
            joined_ = true;
        }
    }

protected:
    // Watches the tree, then serves the loop until stopped.
    void run() override
    {
        watch();
        windows_.clear();
        done_.release();
    }

private:
    // The thread's work: the tree's watch and the loop.
    void watch()
    {
        if (signalOnly_) {
            ready_.release();
            exec();
            ended_.store(true);
            return;
        }
        QFileSystemWatcher watcher;
        QTimer settle; // folds the signals of one change into one report
        settle.setSingleShot(true);
        settle.setInterval(10);
        watcher_ = &watcher;
        if (folder_.isEmpty() || !QDir(folder_).exists() || !renew()) {
            ended_.store(true);
            watcher_ = nullptr;
            ready_.release();
            return;
        }
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &inbox_,
                         [&settle] { settle.start(); });
        QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &inbox_, [&settle] { settle.start(); });
        QObject::connect(&settle, &QTimer::timeout, &inbox_, [this] {
            renew();
            tellWindows();
        });
        ready_.release();
        exec();
        ended_.store(true);
        watcher_ = nullptr;
    }

    // On the thread: runs the calls posted so far, in order.
    void runCalls()
    {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard guard(callsLock_);
                if (calls_.empty())
                    return;
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call();
        }
    }

    // Watches the folder, every folder below it and every file in them; false when the folder
    // itself cannot be watched.
    bool renew()
    {
        QSet<QString> wanted{folder_};
        QDirIterator it(folder_, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            wanted.insert(it.next());
        QStringList stale;
        for (const QString& p : watcher_->files() + watcher_->directories())
            if (!wanted.contains(p))
                stale << p;
        if (!stale.isEmpty())
            watcher_->removePaths(stale);
        QSet<QString> have;
        for (const QString& p : watcher_->files() + watcher_->directories())
            have.insert(p);
        QStringList fresh;
        for (const QString& p : wanted)
            if (!have.contains(p))
                fresh << p;
        if (!fresh.isEmpty())
            watcher_->addPaths(fresh);
        return watcher_->directories().contains(folder_);
    }

public:
    // On the thread: appends a window that is not registered yet (1) or removes one (4).
    void changeWindow(plat::HWND window, int request)
    {
        if (!plat::isWindow(window))
            return;
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
            if (*it == window) {
                if (request == 4)
                    windows_.erase(std::next(it).base());
                return;
            }
        if (request == 1)
            windows_.push_back(window);
    }

private:
    // On the thread: posts the change to every registered window, last first, dropping the gone.
    void tellWindows()
    {
        for (std::size_t i = windows_.size(); i-- > 0;) {
            if (plat::isWindow(windows_[i]))
                plat::postMessage(windows_[i], WMU_BOOK_CHANGED, 0, 2);
            else
                windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    QString folder_;
    bool signalOnly_;
    WatcherInbox inbox_;
    QFileSystemWatcher* watcher_ = nullptr;
    std::vector<plat::HWND> windows_; // the thread's own
    std::atomic<bool> ended_{false};
    std::binary_semaphore ready_{0};
    std::binary_semaphore done_{0};
    bool joined_ = false;
    std::mutex callsLock_;
    std::deque<std::function<void()>> calls_;
};

namespace {

// The process's owners of watchers and every watcher started.
struct Shares {
    std::mutex lock;
    int owners = 0;
    unsigned long lastId = 0;
    std::vector<std::shared_ptr<WatcherThread>> watchers;
};

// The process's one record of watcher owners.
Shares& shares()
{
    static Shares s;
    return s;
}

// Starts a watcher thread into the record and the process's list.
void start(WatcherRecord& record, std::shared_ptr<WatcherThread> thread)
{
    thread->startWatching();
    record.thread = thread;
    std::lock_guard guard(shares().lock);
    record.threadId = ++shares().lastId;
    shares().watchers.push_back(std::move(thread));
}

// The folder part of a path: the text before its last slash; none without one.
QString folderOf(const std::wstring& path)
{
    auto cut = path.find_last_of(L'/');
    if (cut == std::wstring::npos)
        return {};
    return QString::fromStdWString(path.substr(0, cut == 0 ? 1 : cut));
}

} // namespace

// Counts one more owner of the process's watchers.
void AcquireWatcherShare()
{
    std::lock_guard guard(shares().lock);
    ++shares().owners;
}

// Starts a folder watcher for the record.
void StartWatcher(WatcherRecord& record, const std::wstring& path)
{
    start(record, std::make_shared<WatcherThread>(folderOf(path), false));
}

// Starts a watcher fed by notify calls.
void StartSignalWatcher(WatcherRecord& record)
{
    start(record, std::make_shared<WatcherThread>(QString(), true));
}

// Reports a change to the windows registered with the record's watcher.
void NotifyWatcher(const WatcherRecord& record)
{
    if (record.thread)
        record.thread->notify();
}

// Posts a registration or its withdrawal to the watcher thread.
bool RegisterWindow(WatcherRecord& record, plat::HWND window, bool registerIt)
{
    auto post = [&](int request) {
        if (!record.thread)
            return false;
        WatcherThread* t = record.thread.get();
        return t->post([t, window, request] { t->changeWindow(window, request); });
    };
    if (record.thread && record.threadId != 0 && plat::isWindow(window) && registerIt)
        record.registered = post(1);
    else if (record.registered)
        record.registered = !post(4);
    else
        post(4);
    return record.registered;
}

// The last owner stops every watcher of the process and waits for each of them.
void ReleaseWatcherShare(WatcherRecord& record)
{
    std::vector<std::shared_ptr<WatcherThread>> ending;
    {
        std::lock_guard guard(shares().lock);
        if (shares().owners == 0)
            return;
        if (--shares().owners == 0)
            ending.swap(shares().watchers);
    }
    for (auto& w : ending)
        w->stop();
    if (!ending.empty()) {
        record.thread.reset();
        record.threadId = 0;
        record.registered = false;
    }
}
