// Another program holding a simulated USB device: a process of its own that takes the lock of the
// device's node, as the device-manager library of another program (or of another user) does, and
// keeps it until it is released.
#pragma once

#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace devsim {

class UsbHolder {
public:
    // The user the holder becomes once it has opened the lock file (only root can).
    struct As {
        uid_t uid;
        gid_t gid;
    };
    // Starts the holder of the device listening on `socket` and waits until it holds the lock.
    explicit UsbHolder(const std::filesystem::path& socket, std::optional<As> as = std::nullopt);
    // Releases the lock when it is still held.
    ~UsbHolder();
    UsbHolder(const UsbHolder&) = delete;
    UsbHolder& operator=(const UsbHolder&) = delete;

    // Whether the holder took the lock (as the user asked for).
    bool holding() const { return holding_; }
    // Ends the holder, as a program that dies does, and reaps it: the lock is free.
    void release();

private:
    pid_t pid_ = -1;
    bool holding_ = false;
};

} // namespace devsim
