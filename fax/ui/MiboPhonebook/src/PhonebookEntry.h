// One recipient as an address-book source reports it, and the two collections the sources fill.
#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

struct PhonebookEntry {
    std::uint64_t id = 0; // identity within its source; 0: none
    std::wstring sourceKey;
    std::wstring name;
    std::wstring company;
    std::wstring email;
    std::wstring nickname;
    std::wstring homeFax;
    std::wstring primaryFax;
    std::wstring businessFax; // the number the list shows and edits
};

using PhonebookEntryList = std::list<PhonebookEntry>;
using PhonebookEntryArray = std::vector<PhonebookEntry>;

// The keys a source has handed out as ids: position 0 is the empty key, the others each one key;
// the table only grows, so an id keeps naming the same key.
class EntryKeyTable {
public:
    // The key's position, appended when it is not there yet.
    std::uint64_t IdFromKey(const std::wstring& key)
    {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] == key)
                return i;
        keys_.push_back(key);
        return keys_.size() - 1;
    }
    // Whether an id names a key (0 does not).
    bool Valid(std::uint64_t id) const { return id != 0 && id < keys_.size(); }
    const std::wstring& Key(std::uint64_t id) const { return keys_[id]; }

private:
    std::vector<std::wstring> keys_{L""};
};
