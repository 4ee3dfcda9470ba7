// The byte layouts of a device's books, as its book documents describe them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Layout of a legacy phone book or e-mail book.
struct BookLayout {
    std::int32_t getRequestLength = 0;
    std::vector<std::uint8_t> getRequest;
    std::int32_t getReplySize = 0;
    std::int32_t getReplyHeaderSize = 0;
    std::int32_t setPacketSize = 0;
    std::int32_t setHeaderLength = 0;
    std::vector<std::uint8_t> setHeader;
    std::int32_t setReplySize = 0;
    std::int32_t totalEntries = 0;
    std::int32_t groupStartEntry = 0;
    std::int32_t groupCount = 0;
    std::int32_t nameSize = 0;
    std::int32_t numberSize = 0;
};

// Layout of the user-based book.
struct UserBookLayout {
    std::int32_t getRequestLength = 0;
    std::vector<std::uint8_t> getRequest;
    std::int32_t getReplySize = 0;
    std::int32_t getReplyHeaderSize = 0;
    std::int32_t setPacketSize = 0;
    std::int32_t setHeaderLength = 0;
    std::vector<std::uint8_t> setHeader;
    std::int32_t setReplySize = 0;
    std::int32_t totalEntries = 0;
    std::int32_t individualCount = 0;
    std::int32_t faxGroupCount = 0;
    std::int32_t emailGroupCount = 0;
    std::int32_t faxGroupStartEntry = 0;
    std::int32_t emailGroupStartEntry = 0;
    std::int32_t nameSize = 0;
    std::int32_t numberSize = 0;
    std::int32_t emailSize = 0;
    std::int32_t emailGroupMembers = -1;
    std::int32_t singleGroupStartIndex = 0;
    std::int32_t singleGroupCount = 0;
    std::int32_t singleGroupMembers = -1;
    std::uint8_t singleGroup = 0;
    std::int32_t groupNameSize = 0;
    std::int32_t emailSupported = 1;
    std::wstring bookLabel;
    std::int32_t getTimeout = 2000;
    std::int32_t setTimeout = 15000;
};
