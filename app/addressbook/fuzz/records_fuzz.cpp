// The record stream of a user-based read reply under a layout the input also chooses.
#include "addressbook/AddressBookTransfer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The first bytes pick the widths and the entry count; the rest is the reply.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    AddressBookTransfer b;
    b.bookKind = 1;
    b.userBook.nameSize = data[0] % 129;
    b.userBook.numberSize = data[1] * 2 % 513;
    b.userBook.emailSize = data[2] * 2 % 513;
    b.userBook.totalEntries = data[3];
    b.userBook.individualCount = data[4] % (b.userBook.totalEntries + 1);
    b.userBook.getReplyHeaderSize = 0;
    std::vector<std::uint8_t> reply(data + 5, data + size);
    std::vector<UserBookRecord> records(static_cast<std::size_t>(b.userBook.totalEntries));
    b.ParseUserRecords(reply, reply.size(), records);
    b.userRecords = std::move(records);
    b.CountMemberships();
    for (int g = 1; g <= 3; ++g)
        b.GetGroupMemberList(AddressBookTransfer::kFaxGroup, g);
    return 0;
}
