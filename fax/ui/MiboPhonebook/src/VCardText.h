// The two things the phonebook reads and writes of a vCard: its formatted name and one fax number,
// and its UID as the contact's key.
#pragma once
#include <optional>
#include <string>
#include <string_view>

struct VCardFields {
    std::wstring uid;
    std::wstring name;
    std::wstring fax;    // the last TEL of type FAX; empty when none
    bool hasFax = false; // a TEL of type FAX exists
};

// The fields of a vCard; none when the text is not a vCard.
std::optional<VCardFields> ReadVCardText(std::string_view text);

// A new vCard 3.0 with the UID, FN and one TEL of types FAX and WORK.
std::string NewVCardText(const std::wstring& uid, const std::wstring& name, const std::wstring& fax);

// The vCard with its FN set to the name and the number of its last FAX TEL set (none written when
// it has no FAX TEL); everything else kept, and the cards after it in the text as they were. None
// when the text is not a vCard, or holds text that is not UTF-8 once decoded (it is not rewritten).
std::optional<std::string> UpdateVCardText(std::string_view text, const std::wstring& name,
                                           const std::wstring& fax);

// The text after the first vCard of the text: the file's other cards, as they were; empty when
// there are none.
std::string_view VCardsAfterFirst(std::string_view text);
