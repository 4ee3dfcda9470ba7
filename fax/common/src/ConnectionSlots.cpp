// The per-user connection slots of the fax services' sockets.
#include "faxcommon/ConnectionSlots.h"

#include <algorithm>
#include <unistd.h>

namespace faxpipe {

// Keeps the limits and the test of the trusted users.
ConnectionSlots::ConnectionSlots(std::size_t perUser, std::size_t perTrusted,
                                 std::function<bool(std::uint32_t)> trusted, std::size_t bytesPerUser)
    : perUser_(std::max<std::size_t>(perUser, 1)), perTrusted_(std::max(perTrusted, perUser_)),
      bytesPerUser_(std::max<std::size_t>(bytesPerUser, 1)), trusted_(std::move(trusted))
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

// The entry of a slot, to read.
std::list<ConnectionSlots::Entry>::const_iterator ConnectionSlots::Find(std::uint64_t slot) const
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

// Counted against the user's budget.
void ConnectionSlots::Hold(std::uint64_t slot, std::size_t bytes)
{
    const auto it = Find(slot);
    if (it != entries_.end())
        it->bytes += bytes;
}

// Never below nothing.
void ConnectionSlots::Release(std::uint64_t slot, std::size_t bytes)
{
    const auto it = Find(slot);
    if (it != entries_.end())
        it->bytes -= std::min(bytes, it->bytes);
}

// A slot given up has no room.
bool ConnectionSlots::HasRoom(std::uint64_t slot) const
{
    const auto it = Find(slot);
    return it != entries_.end() && BytesHeldBy(it->uid) < BudgetOf(it->uid);
}

// The sum over the user's connections.
std::size_t ConnectionSlots::BytesHeldBy(std::uint32_t uid) const
{
    std::size_t bytes = 0;
    for (const Entry& e : entries_)
        if (e.uid == uid)
            bytes += e.bytes;
    return bytes;
}

// As many budgets as the user has ordinary users' slots.
std::size_t ConnectionSlots::BudgetOf(std::uint32_t uid) const
{
    return bytesPerUser_ / perUser_ * SlotsOf(uid);
}

} // namespace faxpipe
