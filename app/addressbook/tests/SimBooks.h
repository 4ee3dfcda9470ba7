// The device side of the test books: the simulated device's layouts for them.
#pragma once

#include "BookFixture.h"
#include "devsim/addressbook.h"

#include <string>

namespace abtest {

// The device side of a user-based test book.
inline devsim::AddressBookLayout simUserBook(const UserSpec& s)
{
    devsim::AddressBookLayout l = devsim::AddressBookSim::userBookLayout(
        {s.individuals, s.faxGroups, s.emailGroups, s.nameSize, s.numberSize, s.emailSize});
    l.setPacketSize = static_cast<std::uint32_t>(static_cast<int>(l.setPacketSize) + s.extraPacket);
    return l;
}

// The device side of a legacy test book (Phonebook: selector 1, number 32; Emailbook: 2, 48).
inline devsim::AddressBookLayout simLegacyBook(char selector, int numberSize)
{
    devsim::AddressBookLayout l;
    l.getRequest = std::string("\x1b\x40", 2) + selector;
    l.setHeader = std::string("\x1b\x41", 2) + selector;
    l.replyHeaderSize = 8;
    l.replySize = static_cast<std::uint32_t>(8 + 6 * (4 + 16 + numberSize));
    l.setPacketSize = static_cast<std::uint32_t>(3 + 6 * (4 + 16 + numberSize));
    l.setReplySize = 4;
    l.fieldsSize = static_cast<std::uint32_t>(16 + numberSize);
    l.totalEntries = 6;
    return l;
}

} // namespace abtest
