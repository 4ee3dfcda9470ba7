// The shapes of a USB device's vendor replies and command frames that every USB reader of the suite
// shares: the status-monitor document read in 255-byte chunks, the firmware version of the 'V'
// request's reply, and the ESC 0x91 command frame (the picture, job accounting).
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace QVR::DeviceIO {

// The bytes of one document chunk; chunk numbers are 16 bits, so a document has at most
// kMaxChunkedDocument bytes.
inline constexpr std::uint32_t kDocumentChunk = 255;
inline constexpr std::uint32_t kMaxChunkedDocument = 65535u * kDocumentChunk;

// The document length of a size reply (8 bytes): bytes 2 to 5, most significant first.
std::uint32_t ChunkedDocumentLength(const std::uint8_t* sizeReply);

// Sends one 3-byte vendor request and takes up to replyLength reply bytes; false when it fails.
using VendorExchange =
    std::function<bool(const std::uint8_t (&request)[3], std::uint8_t* reply, std::uint32_t replyLength)>;

// Reads a document of `length` bytes in chunks 1, 2, ... (floor(length / 255) + 1 requests of the
// code with the chunk number in bytes 1 and 2): each chunk's bytes that belong to the document go
// to buffer (which holds length bytes) and, when given, to copy. False at the first failed request;
// what came before it stays.
bool ReadDocumentChunks(std::uint8_t code, std::uint32_t length, const VendorExchange& exchange,
                        std::uint8_t* buffer, std::ostream* copy);

// The firmware version of a 'V' request's reply text (up to its first zero byte): what follows the
// first "_", cut before a blank; false when there is no "_" or it ends the text.
bool FirmwareVersionOfReply(std::string_view reply, std::string& version);

// A 16-byte command frame: ESC 0x91, four zero bytes, the command, 00 00 00 01 and the length of
// the data that follows, most significant first.
std::vector<std::uint8_t> CommandFrame(std::uint8_t command, std::uint32_t length);

} // namespace QVR::DeviceIO
