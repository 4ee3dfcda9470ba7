// The in-memory address book of the selected device: the layouts its book documents give, the
// record tables, the edits of entries and groups, and the transfers to and from the device.
#pragma once

#include "addressbook/BookLayout.h"
#include "addressbook/BookRecord.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class DeviceData;
class IUIManager;
class TCPClient;

class AddressBookTransfer {
public:
    AddressBookTransfer() = default;
    AddressBookTransfer(const AddressBookTransfer&) = default;
    AddressBookTransfer& operator=(const AddressBookTransfer&) = default;

    // Book documents.
    void ReadDirectory(const std::wstring& directory);
    void GetPhonebook(const std::wstring& book);
    void GetEmailbook(const std::wstring& book);
    void GetUserBasedBook(const std::wstring& book);
    static int ParseHexBytes(const std::wstring& data, int size, std::uint8_t* output);
    void ResetUserRecords();
    // Whether the device declares a book for the view type.
    bool HasEntries(const std::wstring& viewType) const;

    // Transfers with the device. A read keeps the device it came from and its records as read; a
    // write goes only to that device.
    bool Read();
    bool Write();
    // What the device holds against the records as this book last read or wrote them.
    enum class DeviceState { same, changed, unreadable };
    DeviceState CheckDevice() const;
    // The device's records as last read or written in place of the edits, nothing marked modified.
    void DiscardEdits();
    // Forgets the records and the device they came from, keeping the layouts and the sort key.
    void Forget();
    // Whether the records were read from (or made for) the selected device.
    bool ReadFromSelected() const;
    // Ties the records to the selected device as they are: what an import gives it.
    void TieToSelected();
    // A device's identity: its entry in the device list and how it is reached.
    static std::wstring DeviceKey(const DeviceData& device);
    bool ReadData();
    bool SetUserAddressData();
    static int ReadExactly(TCPClient& client, std::uint8_t* buffer, int length, int timeout);
    bool DownloadCsv();
    bool UploadCsv(std::uint8_t mask);
    // Reads a legacy CSV file into the zeroed phone-book records; a refused row is named in `report`.
    bool ReadLegacyCsv(const std::wstring& path, std::wstring* report = nullptr, bool import = false);

    // Record operations.
    static int ParseIndexList(const std::wstring& text, std::list<int>& out);
    void CountMemberships();
    bool IsFaxGroupNameUnique(const std::wstring& name, int exceptGroup = 0) const;
    bool IsSingleGroupNameUnique(const std::wstring& name, int exceptGroup = 0) const;
    bool IsEmailGroupNameUnique(const std::wstring& name, int exceptGroup = 0) const;
    bool CheckEmailGroupMemberLimit(const std::wstring& members, int& limit) const;
    bool CheckSingleGroupMemberLimit(const std::wstring& members, int& limit) const;
    bool AddFaxGroup(int group, const std::wstring& name, const std::wstring& members);
    bool AddEmailGroup(int group, const std::wstring& name, const std::wstring& members);
    bool AddSingleGroup(int group, const std::wstring& name, const std::wstring& members);
    bool UpdateFaxGroup(int group, const std::wstring& name, const std::wstring& members);
    bool UpdateEmailGroup(int group, const std::wstring& name, const std::wstring& members);
    bool UpdateSingleGroup(int group, const std::wstring& name, const std::wstring& members);
    bool DeleteFaxGroup(int group);
    bool DeleteEmailGroup(int group);
    bool DeleteSingleGroup(int group);
    bool AddIndividual(int index, const std::wstring& name, const std::wstring& email,
                       const std::wstring& number, int mode);
    // Whether the device's fields hold the entry's texts whole; a longer text is refused, never cut.
    bool FitsIndividual(const std::wstring& name, const std::wstring& email, const std::wstring& number,
                        int mode) const;
    // Whether the device's field holds a group name of the kind whole; a longer one is refused.
    bool FitsGroupName(int kind, const std::wstring& name) const;
    bool UpdateIndividual(int index, const std::wstring& name, const std::wstring& email,
                          const std::wstring& number, int mode);
    bool DeleteIndividual(int index, int mode);
    static bool IsValidName(const std::wstring& name);
    static bool IsValidFaxNumber(const std::wstring& number);
    static bool IsValidEmail(const std::wstring& email);
    int CountFreeSlots(const std::wstring& viewType) const;
    // Members of a group as 1-based entry numbers joined by ";".
    std::string GetGroupMemberList(int kind, int group) const;

    // Group kinds of GetGroupMemberList.
    enum GroupKind : int { kFaxGroup = 0, kEmailGroup = 1, kSingleGroup = 2 };
    // Whether the layouts of the book kind are sound (IsSoundLayout).
    bool LayoutFitsRecords() const;
    // Whether a layout can be used: its counts and starts lie within its entries, its entries fit
    // the two-byte entry numbers and its read reply, and its widths fit the record fields.
    static bool IsSoundLayout(const BookLayout& l);
    static bool IsSoundLayout(const UserBookLayout& l);
    // The most entries a book can have: entry numbers are two bytes on the wire.
    static constexpr std::int32_t kMaxEntries = 0xFFFF;
    // Reads the user-based record stream of a reply, from the reply header up to `end`, into the
    // records its entry numbers name.
    void ParseUserRecords(const std::vector<std::uint8_t>& reply, std::size_t end,
                          std::vector<UserBookRecord>& records) const;
    // A fresh table of a legacy book from a read reply: each record from the reply header on goes
    // where its entry number says. False, nothing changed, for a layout that is not sound.
    static bool ParseLegacyRecords(const std::vector<std::uint8_t>& reply, const BookLayout& l,
                                   std::vector<BookRecord>& records);

    std::int32_t bookKind = 0;
    std::uint8_t modifiedMask = 0;
    std::wstring sortKey = L"Index";
    BookLayout faxBook;
    BookLayout emailBook;
    UserBookLayout userBook;
    std::vector<BookRecord> faxRecords;
    std::vector<BookRecord> emailRecords;
    std::vector<UserBookRecord> userRecords;
    IUIManager* uiManager = nullptr;
    // The device the records were read from ("" before a read) and its records as last read or
    // written.
    std::wstring readFrom;
    std::vector<BookRecord> faxAtDevice;
    std::vector<BookRecord> emailAtDevice;
    std::vector<UserBookRecord> userAtDevice;
    // The records were made for the device (an import) and replace its book whatever it holds.
    bool replacesDevice = false;
    // The legacy books (1 phone, 2 e-mail) the last read could not read: they hold nothing and are
    // never written.
    std::uint8_t unreadMask = 0;
    // Whether the view type's book was not read by the last read.
    bool IsUnread(const std::wstring& viewType) const;

private:
    // The selected device's key; "" when none is selected.
    std::wstring SelectedKey() const;
    // Keeps the records as the device's and the selected device as theirs.
    void KeepAsDevice();
    // The selected device; false when none is selected.
    bool SelectedDevice(DeviceData& device) const;
    // Stores or replaces a group; `add` true stores a new one.
    bool StoreGroup(int kind, int group, const std::wstring& name, const std::wstring& members, bool add);
    bool EmptyGroup(int kind, int group);
    bool IsGroupNameUnique(int first, int count, const std::wstring& name, int except) const;
    std::vector<std::uint8_t> BuildUserPacket() const;
};
