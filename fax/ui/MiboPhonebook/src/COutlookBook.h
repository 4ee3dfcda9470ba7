// The phonebook's source over the mail program's contacts, reached through its automation objects
// by late-bound calls ("Outlook.Application"): the default Contacts folder of its "MAPI" namespace.
// An item's id is the position of its EntryID in a table that only grows.
#pragma once
#include "PhonebookEntry.h"

#include "plat/com.h"
#include "plat/com_connection.h"
#include "plat/variant.h"

#include <string>
#include <vector>

inline constexpr IID DIID_ItemsEvents = plat::com::guid("{00063077-0000-0000-C000-000000000046}");
inline constexpr DISPID DISPID_ItemChange = 0xF002;

class COutlookBook {
public:
    COutlookBook() = default;
    ~COutlookBook();
    COutlookBook(const COutlookBook&) = delete;
    COutlookBook& operator=(const COutlookBook&) = delete;

    HRESULT Open();
    HRESULT Close();
    HRESULT ReadAll(PhonebookEntryList& list);
    HRESULT GetById(std::uint64_t id, PhonebookEntry& entry);
    HRESULT Update(std::uint64_t id, const PhonebookEntry& entry);
    HRESULT Add(PhonebookEntry& entry);
    HRESULT Remove(std::uint64_t id);

    // Connects the sink to the items' events (once); false when there are no items or the
    // connection fails. The reminders' events are left alone.
    bool AdviseEvents(IDispatch* sink);
    void UnadviseEvents();
    bool IsOpen() const { return static_cast<bool>(application_); }
    int Version() const { return version_; }

private:
    using Dispatch = plat::com::ComPtr<IDispatch>;
    HRESULT FindItem(std::uint64_t id, Dispatch& item, LONG& position);
    HRESULT ReadContact(IDispatch* item, PhonebookEntry& entry);
    HRESULT WriteContact(IDispatch* item, const PhonebookEntry& entry);

    Dispatch application_;
    Dispatch namespace_;
    Dispatch contacts_;
    Dispatch items_;
    Dispatch folders_;
    int version_ = 0;
    EntryKeyTable ids_;
    plat::com::ComPtr<IConnectionPoint> itemsPoint_;
    DWORD itemsCookie_ = 0;
};
