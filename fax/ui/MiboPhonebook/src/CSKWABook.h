// The phonebook's source over the system address book: the desktop's built-in address book of its
// data server, reached through its book client once the book is first used, on a thread of its own
// within kConnectBoundMs (a server that takes the call and never answers is given up). When the
// server cannot be reached the source is absent and every operation fails. An entry's id stands for its UID, the same for the life of the
// control; its changes reach the registered windows through a signal watcher.
#pragma once
#include "ChangeWatcher.h"
#include "PhonebookEntry.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct _EContact;

class CSKWABook {
public:
    CSKWABook();
    virtual ~CSKWABook();
    CSKWABook(const CSKWABook&) = delete;
    CSKWABook& operator=(const CSKWABook&) = delete;

    bool ReadAll(PhonebookEntryArray* array, bool remember);
    bool ReadChanges(PhonebookEntryArray* removed, PhonebookEntryArray* kept, PhonebookEntryArray* added);
    bool GetById(std::uint64_t id, PhonebookEntry& entry);
    bool Add(PhonebookEntry& entry);
    bool Update(std::uint64_t id, const PhonebookEntry& entry);
    bool Remove(std::uint64_t id);

    // Whether the book was reached; the first call connects.
    bool IsUsable();
    static constexpr unsigned kConnectBoundMs = 5000;
    // How long the module's end waits for the connects still running, once cancelled.
    static constexpr unsigned kEndBoundMs = 2000;
    // Cancels the connects still running and joins those that end within the bound: how many are
    // left. The module's end does it too.
    static std::size_t EndConnects(unsigned boundMs);
    WatcherRecord& Watcher() { return watcher_; }

private:
    struct Known {
        std::string uid;
        std::uint64_t id;
    };
    // The id remembered for a UID, remembered now when new.
    std::uint64_t Remember(const std::string& uid);
    // The UID of an id; empty when none.
    std::string UidOf(std::uint64_t id) const;
    _EContact* FetchContact(std::uint64_t id) const;

    // Connects to the built-in address book and watches it for changes.
    void Connect();

    struct Book;
    std::unique_ptr<Book> book_;
    bool connectTried_ = false;
    WatcherRecord watcher_;
    std::vector<Known> known_;
    std::uint64_t lastId_ = 0;
};
