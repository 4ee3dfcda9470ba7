// The phonebook's source over the user's contacts: a folder of vCard files, one per person, in
// the user's data folder ("Contacts", made when missing). A contact's id is the position of its UID
// in a table that only grows, so an id keeps naming one contact for the life of the control.
#pragma once
#include "ChangeWatcher.h"
#include "PhonebookEntry.h"

#include "plat/types.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class CContactsBook {
public:
    CContactsBook();
    ~CContactsBook();
    CContactsBook(const CContactsBook&) = delete;
    CContactsBook& operator=(const CContactsBook&) = delete;

    HRESULT Open();
    HRESULT Close();
    HRESULT ReadAll(PhonebookEntryList& list);
    HRESULT GetById(std::uint64_t id, PhonebookEntry& entry);
    HRESULT Update(std::uint64_t id, const PhonebookEntry& entry);
    HRESULT Add(PhonebookEntry& entry);
    HRESULT Remove(std::uint64_t id);

    WatcherRecord& Watcher() { return watcher_; }
    const std::filesystem::path& Folder() const { return folder_; }

    // The free file name for a contact of that name in the folder: "<name>.vcf", else
    // "<name> (N).vcf" with the smallest N; the nine characters a file name of the address book
    // may not hold become "_". False when the folder is missing, the path is longer than 259
    // characters or the file cannot be made.
    static bool MakeContactFileName(std::filesystem::path& out, const std::filesystem::path& folder,
                                    const std::wstring& name);

private:
    // A contact file and its text.
    struct Contact {
        std::filesystem::path path;
        std::string text;
    };
    HRESULT Contacts(std::vector<Contact>& out) const;
    HRESULT FindContact(std::uint64_t id, Contact& out) const;
    HRESULT FoundContact(std::uint64_t id, Contact& out) const;
    HRESULT ReadContact(const Contact& contact, PhonebookEntry& entry);

    bool open_ = false;
    EntryKeyTable ids_;
    std::filesystem::path folder_;
    WatcherRecord watcher_;
    // Each key's first file as the last walk of the folder found it: a lookup by id reads that file
    // alone while it still holds the key.
    mutable std::map<std::wstring, std::filesystem::path> where_;
};
