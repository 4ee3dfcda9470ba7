// Book documents of a small device: a user-based book and the two legacy books.
#pragma once

#include "addressbook/AddressBookTransfer.h"

#include <string>

namespace abtest {

// The user-based book document; `records` entries of 4 + 20 + 40 + 64 bytes.
inline std::wstring userBookXml(int individuals = 8, int faxGroups = 2, int emailGroups = 2,
                                int extraPacket = 0, const std::wstring& rootExtra = L"", int timeout = 400)
{
    int total = individuals + faxGroups + emailGroups;
    int record = 4 + 20 + 40 + 64;
    std::wstring t = std::to_wstring(total);
    return L"<Userbasedaddressbook TYPE=\"USERBASEDADDRESSBOOK\" STRING=\"Address Book\"" + rootExtra +
           L"><Get TimeoutValue=\"" + std::to_wstring(timeout) +
           L"\"><HostToPrinter><UserbasedaddressbookHeader HEADERSIZE=\"4\">"
           L"<a SIZE=\"2\" DATA=\"[1B][25]\"/><b SIZE=\"2\" DATA=\"[00][0A]\"/></UserbasedaddressbookHeader>"
           L"</HostToPrinter><PrinterToHost PACKETSIZE=\"" +
           std::to_wstring(16 + total * record) +
           L"\"><UserbasedaddressbookHeader HEADERSIZE=\"16\"/><UserbasedaddressbookData TOTALENTRY=\"" + t +
           L"\" NOINDIVIDUAL=\"" + std::to_wstring(individuals) + L"\" NOFAXGROUP=\"" +
           std::to_wstring(faxGroups) + L"\" NOEMAILGROUP=\"" + std::to_wstring(emailGroups) +
           L"\" FAXGROUPSTARTENTRY=\"" + std::to_wstring(individuals) + L"\" EMAILGROUPSTARTENTRY=\"" +
           std::to_wstring(individuals + faxGroups) + L"\" NOSINGLEGROUP=\"" + std::to_wstring(faxGroups) +
           L"\" SINGLEGROUPSTARTINDEX=\"1\"><Name SIZE=\"20\"/><PhoneNumber SIZE=\"40\"/>"
           L"<EmailAddress SIZE=\"64\"/><GroupName "
           L"SIZE=\"20\"/></UserbasedaddressbookData></PrinterToHost></Get>"
           L"<Set TimeoutValue=\"" +
           std::to_wstring(timeout) + L"\"><HostToPrinter PACKETSIZE=\"" +
           std::to_wstring(6 + total * record + extraPacket) +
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
    return L"<Directory>" + userBookXml(8, 2, 2, 0, rootExtra) + L"</Directory>";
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
