// The page documents of the address-book screen and its popups, built from the in-memory book.
#pragma once

#include <map>
#include <string>

class AddressBookTransfer;

class AddressBookRenderer {
public:
    explicit AddressBookRenderer(const AddressBookTransfer& book) : book_(book) {}

    // The main list; `params` holds "type" and at most one of "name", "email", "number", and
    // "unread" with the text an empty list shows in place of "No entry found.".
    std::wstring BuildBookXml(const std::map<std::wstring, std::wstring>& params) const;
    std::wstring BuildAddIndividualXml(const std::wstring& viewType) const;
    // The group popup; group -1 adds a group.
    std::wstring BuildGroupPopupXml(const std::wstring& viewType, int group) const;
    std::wstring BuildFaxGroupMembersXml(int group) const;
    std::wstring BuildEmailGroupMembersXml(int group) const;
    std::wstring BuildSingleGroupMembersXml(int group) const;
    int GetHighestIndex(const std::wstring& viewType) const;
    // Replaces every "&" by "&amp;" in place.
    static void EscapeAmpersands(std::wstring& text);

private:
    std::wstring Section(const std::wstring& type, const std::wstring& name, const std::wstring& email,
                         const std::wstring& number) const;
    // The member part for one kind (0 fax, 1 e-mail, 2 common list).
    std::wstring MembersXml(int kind, int group) const;

    const AddressBookTransfer& book_;
};
