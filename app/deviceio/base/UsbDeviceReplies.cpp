#include "deviceio/UsbDeviceReplies.h"

#include <algorithm>
#include <cstring>

namespace QVR::DeviceIO {

// Bytes 2 to 5, big-endian.
std::uint32_t ChunkedDocumentLength(const std::uint8_t* sizeReply)
{
    return std::uint32_t(sizeReply[2]) << 24 | std::uint32_t(sizeReply[3]) << 16 |
           std::uint32_t(sizeReply[4]) << 8 | sizeReply[5];
}

// Chunk n holds bytes (n - 1) * 255 on; a length that is a multiple of 255 ends with one request
// whose reply counts for nothing.
bool ReadDocumentChunks(std::uint8_t code, std::uint32_t length, const VendorExchange& exchange,
                        std::uint8_t* buffer, std::ostream* copy)
{
    std::vector<std::uint8_t> reply(kDocumentChunk);
    for (std::uint32_t chunk = 1; chunk <= length / kDocumentChunk + 1; ++chunk) {
        const std::uint8_t request[3] = {code, static_cast<std::uint8_t>(chunk >> 8),
                                         static_cast<std::uint8_t>(chunk)};
        std::fill(reply.begin(), reply.end(), 0);
        if (!exchange(request, reply.data(), kDocumentChunk))
            return false;
        const std::uint32_t done = (chunk - 1) * kDocumentChunk;
        const std::uint32_t count = std::min(kDocumentChunk, length - std::min(length, done));
        std::memcpy(buffer + done, reply.data(), count);
        if (copy)
            copy->write(reinterpret_cast<const char*>(reply.data()), count);
    }
    return true;
}

// After the first "_", before the first blank.
bool FirmwareVersionOfReply(std::string_view reply, std::string& version)
{
    const std::string_view text = reply.substr(0, reply.find('\0'));
    const std::size_t underscore = text.find('_');
    if (underscore == std::string_view::npos || underscore + 1 >= text.size())
        return false;
    std::string_view part = text.substr(underscore + 1);
    part = part.substr(0, part.find(' '));
    version.assign(part);
    return true;
}

// ESC 0x91 00 00 00 00 00 <command> 00 00 00 01 <length>.
std::vector<std::uint8_t> CommandFrame(std::uint8_t command, std::uint32_t length)
{
    return {0x1B,
            0x91,
            0,
            0,
            0,
            0,
            0,
            command,
            0,
            0,
            0,
            1,
            static_cast<std::uint8_t>(length >> 24),
            static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length)};
}

} // namespace QVR::DeviceIO
