// Book documents of a small device: a user-based book and the two legacy books.
#pragma once

#include "addressbook/AddressBookTransfer.h"

#include <string>

namespace abtest {

// The shape of a user-based test book.
struct UserSpec {
    int individuals = 8, faxGroups = 2, emailGroups = 2;
    int nameSize = 20, numberSize = 40, emailSize = 64;
    int extraPacket = 0; // bytes the write packet has beyond its header and records (may be negative)
    std::wstring rootExtra;
    int timeout = 400;
    int total() const { return individuals + faxGroups + emailGroups; }
    int record() const { return 4 + nameSize + numberSize + emailSize; }
};

// The user-based book document: read request 1B 25 00 0A, write header 1B 26 00 00 00 01.
inline std::wstring userBookXml(const UserSpec& s = {})
{
    auto n = [](int v) { return std::to_wstring(v); };
    return L"<Userbasedaddressbook TYPE=\"USERBASEDADDRESSBOOK\" STRING=\"Address Book\"" + s.rootExtra +
           L"><Get TimeoutValue=\"" + n(s.timeout) +
           L"\"><HostToPrinter><UserbasedaddressbookHeader HEADERSIZE=\"4\">"
           L"<a SIZE=\"2\" DATA=\"[1B][25]\"/><b SIZE=\"2\" DATA=\"[00][0A]\"/></UserbasedaddressbookHeader>"
           L"</HostToPrinter><PrinterToHost PACKETSIZE=\"" +
           n(16 + s.total() * s.record()) +
           L"\"><UserbasedaddressbookHeader HEADERSIZE=\"16\"/><UserbasedaddressbookData TOTALENTRY=\"" +
           n(s.total()) + L"\" NOINDIVIDUAL=\"" + n(s.individuals) + L"\" NOFAXGROUP=\"" + n(s.faxGroups) +
           L"\" NOEMAILGROUP=\"" + n(s.emailGroups) + L"\" FAXGROUPSTARTENTRY=\"" + n(s.individuals) +
           L"\" EMAILGROUPSTARTENTRY=\"" + n(s.individuals + s.faxGroups) + L"\" NOSINGLEGROUP=\"" +
           n(s.faxGroups) + L"\" SINGLEGROUPSTARTINDEX=\"1\"><Name SIZE=\"" + n(s.nameSize) +
           L"\"/><PhoneNumber SIZE=\"" + n(s.numberSize) + L"\"/><EmailAddress SIZE=\"" + n(s.emailSize) +
           L"\"/><GroupName SIZE=\"20\"/></UserbasedaddressbookData></PrinterToHost></Get><Set "
           L"TimeoutValue=\"" +
           n(s.timeout) + L"\"><HostToPrinter PACKETSIZE=\"" + n(6 + s.total() * s.record() + s.extraPacket) +
           L"\"><UserbasedaddressbookHeader HEADERSIZE=\"6\"><a SIZE=\"6\" "
           L"DATA=\"[1B][26][00][00][00][01]\"/>"
           L"</UserbasedaddressbookHeader></HostToPrinter><PrinterToHost PACKETSIZE=\"8\"/></Set>"
           L"</Userbasedaddressbook>";
}

// A legacy book document (`root` Phonebook or Emailbook) of 6 entries, groups from entry 4.
inline std::wstring legacyBookXml(const std::wstring& root, const std::wstring& type,
                                  const std::wstring& numberEl, int numberSize)
{
    int record = 4 + 16 + numberSize;
    return L"<" + root + L" TYPE=\"" + type + L"\"><Get><HostToPrinter><" + root +
           L"Header HEADERSIZE=\"3\"><a SIZE=\"3\" DATA=\"[1B][40][" +
           (root == L"Phonebook" ? L"01" : L"02") + L"]\"/></" + root +
           L"Header></HostToPrinter><PrinterToHost PACKETSIZE=\"" + std::to_wstring(8 + 6 * record) +
           L"\"><" + root + L"Header HEADERSIZE=\"8\"/><" + root +
           L"Data TOTALENTRY=\"6\" GROUPSTARTENTRY=\"4\"><Name SIZE=\"16\"/><" + numberEl + L" SIZE=\"" +
           std::to_wstring(numberSize) + L"\"/></" + root +
           L"Data></PrinterToHost></Get><Set><HostToPrinter PACKETSIZE=\"" + std::to_wstring(3 + 6 * record) +
           L"\"><" + root + L"Header HEADERSIZE=\"3\"><a SIZE=\"3\" DATA=\"[1B][41][" +
           (root == L"Phonebook" ? L"01" : L"02") + L"]\"/></" + root +
           L"Header></HostToPrinter><PrinterToHost PACKETSIZE=\"4\"/></Set></" + root + L">";
}

inline std::wstring legacyDirectory()
{
    return L"<Directory>" + legacyBookXml(L"Phonebook", L"PHONEBOOK", L"PhoneNumber", 32) +
           legacyBookXml(L"Emailbook", L"EMAILBOOK", L"EmailAddress", 48) + L"</Directory>";
}

inline std::wstring userDirectory(const std::wstring& rootExtra = L"")
{
    UserSpec s;
    s.rootExtra = rootExtra;
    return L"<Directory>" + userBookXml(s) + L"</Directory>";
}

// A user-based book with its layout read and an empty table.
inline AddressBookTransfer userBook(const std::wstring& rootExtra = L"")
{
    AddressBookTransfer b;
    b.bookKind = 1;
    b.ReadDirectory(userDirectory(rootExtra));
    b.ResetUserRecords();
    return b;
}

// Legacy books with their layouts read and empty tables.
inline AddressBookTransfer legacyBook()
{
    AddressBookTransfer b;
    b.ReadDirectory(legacyDirectory());
    b.faxRecords.assign(6, {});
    b.emailRecords.assign(6, {});
    return b;
}

} // namespace abtest
