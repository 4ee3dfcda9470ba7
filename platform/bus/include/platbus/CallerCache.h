// The uids of the peers that call a service, asked of the bus once per peer and forgotten when the
// peer leaves the bus (its unique name is never given to another).
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace plat::bus {

class CallerCache {
public:
    explicit CallerCache(const QDBusConnection& c);
    // The uid of the sender of a call; none when the bus does not know it.
    std::optional<std::uint32_t> uid(const QString& sender);
    std::size_t size() const;

private:
    QDBusConnection c_;
    QDBusServiceWatcher watcher_;
    mutable std::mutex lock_;
    std::map<QString, std::uint32_t> uids_;
};

} // namespace plat::bus
