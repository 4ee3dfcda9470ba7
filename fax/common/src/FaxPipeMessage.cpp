// The fax pipes' message format: parts, headers, the sequence counter and the part reader.
#include "faxcommon/FaxPipeMessage.h"

#include <plat/text.h>

#include <algorithm>
#include <cstring>

namespace faxpipe {
namespace {

constexpr const char* kCommandNames[] = {
    "FAXWATCH_CMD_GET_JOB_INFO",
    "FAXWATCH_CMD_GET_PORT_INFO",
    "FAXWATCH_CMD_SET_PORT_INFO",
    "FAXWATCH_CMD_CANCEL_JOB",
    "FAXWATCH_CMD_MODIFY_DEVMODE",
    "FAXWATCH_CMD_FAX_START_SEND",
    "FAXWATCH_CMD_FAX_QUERY_PROGRESS",
    "FAXWATCH_CMD_FAX_CANCEL_SEND",
    "FAXWATCH_CMD_GET_JOURNAL",
    "FAXWATCH_CMD_FAX_START_QUERY_JOURNAL",
    "FAXWATCH_CMD_GET_IMAGE",
    "FAXWATCH_CMD_SET_IMAGE",
    "FAXWATCH_CMD_FAX_START_RESEND",
    "FAXWATCH_CMD_FAX_DELETE_JOBS",
    "FAXWATCH_CMD_PROCESS_JOB",
    "FAXBEACON_CMD_ADD_JOBS",
    "FAXWATCH_CMD_ADD_RECEIVED_FAX",
    "FAXWATCH_CMD_DELETE_FAX",
    "FAXWATCH_CMD_CHECK_CONNECTION",
    "FAXWATCH_CMD_GET_IMAGE_SECURE",
    "FAXWATCH_CMD_SET_IMAGE_SECURE",
    "FAXWATCH_CMD_CHECK_CREDENTIALS",
    "FAXWATCH_CMD_SET_JOB_CREDENTIALS",
    "FAXWATCH_CMD_FAX_QUERY_CHANGES",
    "FAXWATCH_CMD_PROCESS_JOB_2",
    "FAXWATCH_CMD_CHECK_JOB_CREDENTIALS_2",
    "FAXWATCH_CMD_SET_JOB_CREDENTIALS_2",
    "FAXWATCH_CMD_GET_PORT_INFO_2",
    "FAXWATCH_CMD_SET_PORT_INFO_2",
    "FAXWATCH_CMD_FAX_HOLD_FOR_USER",
    "FAXWATCH_CMD_ADD_CANCELLED_FAX",
};
static_assert(sizeof kCommandNames / sizeof kCommandNames[0] == 31);

} // namespace

const char* FaxPipeCommandName(std::uint32_t command)
{
    if (command < 2 || command > 32)
        return "UNKNOWN COMMAND";
    return kCommandNames[command - 2];
}

std::atomic<std::uint32_t>& FaxPipeSequenceCounter()
{
    static std::atomic<std::uint32_t> counter{0};
    return counter;
}

std::uint32_t NextFaxPipeSequence()
{
    return FaxPipeSequenceCounter().fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint16_t GetU16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t GetU32(std::string_view bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

void PutU16(std::string& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void PutU32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::wstring GetText16(std::string_view bytes, std::size_t at, std::size_t units)
{
    std::u16string s;
    for (std::size_t i = 0; i < units && at + 2 * i + 1 < bytes.size(); ++i) {
        const char16_t c = GetU16(bytes, at + 2 * i);
        if (c == 0)
            break;
        s.push_back(c);
    }
    return plat::fromUtf16(s);
}

void PutText16(std::string& bytes, std::size_t at, std::size_t fieldBytes, const std::wstring& text)
{
    const std::string utf16 = plat::toUtf16LeBytes(text);
    std::size_t keep = std::min(utf16.size(), fieldBytes - 2);
    keep -= keep % 2;
    std::memset(bytes.data() + at, 0, fieldBytes);
    std::memcpy(bytes.data() + at, utf16.data(), keep);
}

FaxPipeHeader ReadPipeHeader(std::string_view part)
{
    FaxPipeHeader h;
    h.magic = GetU16(part, 0);
    h.headerLength = GetU16(part, 2);
    h.sequence = GetU16(part, 4);
    h.payloadLength = GetU16(part, 6);
    h.partIndex = GetU32(part, 8);
    h.partCount = GetU32(part, 12);
    h.status = GetU32(part, 16);
    return h;
}

void WritePipeHeader(std::string& part, const FaxPipeHeader& h)
{
    PutU16(part, 0, h.magic);
    PutU16(part, 2, h.headerLength);
    PutU16(part, 4, h.sequence);
    PutU16(part, 6, h.payloadLength);
    PutU32(part, 8, h.partIndex);
    PutU32(part, 12, h.partCount);
    PutU32(part, 16, h.status);
}

std::uint32_t PipePartCount(std::uint64_t size)
{
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (size + kPartPayloadSize - 1) / kPartPayloadSize));
}

void BuildPipeMessagePart(std::string& part, std::string_view payload, HRESULT status, std::uint32_t sequence,
                          std::uint32_t index, std::uint32_t count)
{
    part.assign(kPipeHeaderSize, '\0');
    FaxPipeHeader h;
    h.sequence = static_cast<std::uint16_t>(sequence);
    h.payloadLength = static_cast<std::uint16_t>(payload.size());
    h.partIndex = index;
    h.partCount = count;
    h.status = static_cast<std::uint32_t>(status);
    WritePipeHeader(part, h);
    part.append(payload);
}

std::vector<std::string> BuildPipeMessageParts(std::string_view message, HRESULT status, std::uint32_t sequence)
{
    const std::uint32_t count = PipePartCount(message.size());
    std::vector<std::string> parts(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = std::min<std::size_t>(std::size_t(i) * kPartPayloadSize, message.size());
        BuildPipeMessagePart(parts[i], message.substr(at, kPartPayloadSize), status, sequence, i, count);
    }
    return parts;
}

std::string ErrorOnlyReply(HRESULT status)
{
    return BuildPipeMessageParts({}, status, NextFaxPipeSequence()).front();
}

PipePartReader PipePartReader::Passing(std::size_t limit)
{
    PipePartReader r(limit);
    r.keep_ = false;
    return r;
}

PipePartReader::Step PipePartReader::fail(HRESULT hr)
{
    error_ = hr;
    message_.clear();
    return Step::Failed;
}

PipePartReader::Step PipePartReader::add(std::string_view part)
{
    if (error_ != S_OK)
        return Step::Failed;
    if (part.size() < kPipeHeaderSize || part.size() > kPipeMessageSize)
        return fail(E_FAIL);
    const FaxPipeHeader h = ReadPipeHeader(part);
    if (h.magic != kPipeMagic || h.headerLength != kPipeHeaderSize || h.payloadLength > kPartPayloadSize ||
        h.headerLength + static_cast<std::size_t>(h.payloadLength) > part.size())
        return fail(E_FAIL);
    if (count_ == 0) {
        if (h.partCount == 0 || (h.partCount > 1 && h.payloadLength == 0))
            return fail(E_FAIL);
        // The size the first part announces, checked before anything is kept for it.
        if (h.partCount > limit_ / kPartPayloadSize + 1 ||
            static_cast<std::size_t>(h.payloadLength) * h.partCount > limit_)
            return fail(E_OUTOFMEMORY);
        first_ = h;
        status_ = static_cast<HRESULT>(h.status);
        capacity_ = static_cast<std::size_t>(h.payloadLength) * h.partCount;
        if (keep_)
            message_.reserve(std::min<std::size_t>(capacity_, 1u << 20));
    } else if (taken_ + h.payloadLength > capacity_) {
        return fail(E_FAIL); // a later part beyond the size the first announced
    }
    if (SUCCEEDED(status_) && FAILED(static_cast<HRESULT>(h.status)))
        status_ = static_cast<HRESULT>(h.status);
    last_ = part.substr(h.headerLength, h.payloadLength);
    if (keep_)
        message_.append(last_);
    taken_ += h.payloadLength;
    ++count_;
    return count_ == first_.partCount ? Step::Done : Step::More;
}

} // namespace faxpipe
