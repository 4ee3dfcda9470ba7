// The connections each user may hold at once on a fax service's socket. Every user has slots of
// their own, so no user's connections ever shut out another's; root and the service's trusted
// users (its own, the print scheduler's) have more. When a user's slots are full, their connection
// that has waited longest on its peer (the oldest idle one) makes room for the new one; only when
// every slot of theirs is busy being served is the new connection refused.
//
// Each user also has a budget of bytes their connections hold at once (requests being gathered,
// replies waiting to be taken), trusted users as many times more as they have more slots: a
// connection of a user past their budget is not read until bytes are given back, so no user's
// connections fill the service's memory.
//
// Not thread-safe: the owner serialises the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>

namespace faxpipe {

class ConnectionSlots {
public:
    // Slots of an ordinary user.
    static constexpr std::size_t kPerUser = 8;
    // Bytes an ordinary user's connections hold at once.
    static constexpr std::size_t kBytesPerUser = 1u << 20;

    // `trusted` tells the users with `perTrusted` slots; root and this process's own user always
    // have them.
    ConnectionSlots(std::size_t perUser, std::size_t perTrusted,
                    std::function<bool(std::uint32_t)> trusted = {},
                    std::size_t bytesPerUser = kBytesPerUser);

    // What becomes of a new connection: refused (no slot and none idle), or admitted under `slot`,
    // after the connection `evicted` (0: none) was given up to make room.
    struct Admission {
        bool admitted = false;
        std::uint64_t slot = 0;
        std::uint64_t evicted = 0;
    };
    Admission Admit(std::uint32_t uid);
    // The connection is being served (busy) or waits on its peer again (idle, and newest of its
    // user's); false when it holds no slot any more (it was given up).
    bool SetBusy(std::uint64_t slot, bool busy);
    // The connection's peer did something: it becomes the newest idle one of its user.
    void Touch(std::uint64_t slot);
    // The connection ended.
    void Leave(std::uint64_t slot);

    // Connections of the user that hold a slot now.
    std::size_t HeldBy(std::uint32_t uid) const;
    // How many slots the user has.
    std::size_t SlotsOf(std::uint32_t uid) const;

    // The connection holds these bytes more (counted even past its user's budget: they have come),
    // or gives them back; a connection's bytes go back when it leaves.
    void Hold(std::uint64_t slot, std::size_t bytes);
    void Release(std::uint64_t slot, std::size_t bytes);
    // Whether the connection's user holds less than their budget, so it may take more.
    bool HasRoom(std::uint64_t slot) const;
    // The bytes the user's connections hold, and the user's budget.
    std::size_t BytesHeldBy(std::uint32_t uid) const;
    std::size_t BudgetOf(std::uint32_t uid) const;

private:
    struct Entry {
        std::uint64_t slot;
        std::uint32_t uid;
        bool busy;
        std::size_t bytes = 0;
    };
    std::list<Entry>::iterator Find(std::uint64_t slot);
    std::list<Entry>::const_iterator Find(std::uint64_t slot) const;

    std::size_t perUser_;
    std::size_t perTrusted_;
    std::size_t bytesPerUser_;
    std::function<bool(std::uint32_t)> trusted_;
    std::list<Entry> entries_; // oldest activity first
    std::uint64_t next_ = 1;
};

} // namespace faxpipe
