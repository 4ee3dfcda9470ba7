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
