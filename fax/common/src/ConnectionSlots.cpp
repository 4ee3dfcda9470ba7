// The per-user connection slots of the fax services' sockets.
#include "faxcommon/ConnectionSlots.h"

#include <algorithm>
#include <unistd.h>

namespace faxpipe {

// Keeps the limits and the test of the trusted users.
ConnectionSlots::ConnectionSlots(std::size_t perUser, std::size_t perTrusted,
                                 std::function<bool(std::uint32_t)> trusted)
    : perUser_(std::max<std::size_t>(perUser, 1)), perTrusted_(std::max(perTrusted, perUser_)),
      trusted_(std::move(trusted))
{
}

// Root, this process's user and the owner's trusted users have the larger count.
std::size_t ConnectionSlots::SlotsOf(std::uint32_t uid) const
{
    const bool trusted = uid == 0 || uid == ::geteuid() || (trusted_ && trusted_(uid));
    return trusted ? perTrusted_ : perUser_;
}

// The user's connections now.
std::size_t ConnectionSlots::HeldBy(std::uint32_t uid) const
{
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [uid](const Entry& e) { return e.uid == uid; }));
}

// A free slot of the user, else the one of their oldest idle connection.
ConnectionSlots::Admission ConnectionSlots::Admit(std::uint32_t uid)
{
    Admission a;
    if (HeldBy(uid) >= SlotsOf(uid)) {
        const auto oldest = std::find_if(entries_.begin(), entries_.end(),
                                         [uid](const Entry& e) { return e.uid == uid && !e.busy; });
        if (oldest == entries_.end())
            return a;
        a.evicted = oldest->slot;
        entries_.erase(oldest);
    }
    a.admitted = true;
    a.slot = next_++;
    entries_.push_back({a.slot, uid, false});
    return a;
}

// The entry of a slot.
std::list<ConnectionSlots::Entry>::iterator ConnectionSlots::Find(std::uint64_t slot)
{
    return std::find_if(entries_.begin(), entries_.end(), [slot](const Entry& e) { return e.slot == slot; });
}

// Busy, or idle again as the newest.
bool ConnectionSlots::SetBusy(std::uint64_t slot, bool busy)
{
    const auto it = Find(slot);
    if (it == entries_.end())
        return false;
    it->busy = busy;
    if (!busy)
        entries_.splice(entries_.end(), entries_, it);
    return true;
}

// The newest of its user's.
void ConnectionSlots::Touch(std::uint64_t slot)
{
    const auto it = Find(slot);
    if (it != entries_.end())
        entries_.splice(entries_.end(), entries_, it);
}

// Frees the slot.
void ConnectionSlots::Leave(std::uint64_t slot)
{
    const auto it = Find(slot);
    if (it != entries_.end())
        entries_.erase(it);
}

} // namespace faxpipe
