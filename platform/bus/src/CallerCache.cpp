#include "platbus/CallerCache.h"

#include "platbus/bus.h"

namespace plat::bus {

// Watches the peers it has asked about.
CallerCache::CallerCache(const QDBusConnection& c)
    : c_(c), watcher_(QString(), c, QDBusServiceWatcher::WatchForUnregistration)
{
    QObject::connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, &watcher_,
                     [this](const QString& name) {
                         watcher_.removeWatchedService(name);
                         std::lock_guard<std::mutex> l(lock_);
                         uids_.erase(name);
                     });
}

// The cached uid, else the bus's answer, kept while the peer stays.
std::optional<std::uint32_t> CallerCache::uid(const QString& sender)
{
    {
        std::lock_guard<std::mutex> l(lock_);
        auto it = uids_.find(sender);
        if (it != uids_.end())
            return it->second;
    }
    std::optional<std::uint32_t> uid = connectionUid(c_, sender);
    if (!uid)
        return std::nullopt;
    watcher_.addWatchedService(sender);
    // A peer that left between the question and the watch would stay cached; ask once more.
    if (!connectionUid(c_, sender))
        return std::nullopt;
    std::lock_guard<std::mutex> l(lock_);
    uids_[sender] = *uid;
    return uid;
}

// Peers cached.
std::size_t CallerCache::size() const
{
    std::lock_guard<std::mutex> l(lock_);
    return uids_.size();
}

} // namespace plat::bus
