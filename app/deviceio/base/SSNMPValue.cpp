#include "deviceio/SSNMPValue.h"

#include "plat/text.h"

namespace VeltorFramework::SNMPSDK2 {

namespace {

// The 4 bytes of a 32-bit number, least significant first.
std::vector<std::uint8_t> littleEndian(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// The number held in 4 little-endian bytes.
std::uint32_t fromLittleEndian(const std::vector<std::uint8_t>& b)
{
    if (b.size() != 4)
        return 0;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The text of string bytes when they are printable (trailing zero bytes dropped); empty otherwise.
std::wstring printableText(const std::vector<std::uint8_t>& bytes)
{
    std::size_t n = bytes.size();
    while (n > 0 && bytes[n - 1] == 0)
        --n;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t c = bytes[i];
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
            return std::wstring();
    }
    return plat::fromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
}

} // namespace

// A bit string of the given bytes.
SSNMPValue SSNMPValue::FromBitString(const std::uint8_t* bytes, std::size_t count)
{
    SSNMPValue v;
    v.type_ = kBitString;
    if (bytes && count)
        v.bytes_.assign(bytes, bytes + count);
    return v;
}

// An octet string of the given bytes.
SSNMPValue SSNMPValue::FromOctetString(const std::uint8_t* bytes, std::size_t count)
{
    SSNMPValue v = FromBitString(bytes, count);
    v.type_ = kOctetString;
    return v;
}

// A signed 32-bit integer.
SSNMPValue SSNMPValue::FromInt32(std::int32_t value)
{
    SSNMPValue v;
    v.type_ = kInt32;
    v.bytes_ = littleEndian(static_cast<std::uint32_t>(value));
    return v;
}

// An unsigned, counter or time-ticks value; other types give an empty value.
SSNMPValue SSNMPValue::FromUnsigned(Type type, std::uint32_t value)
{
    SSNMPValue v;
    if (type != kUInt32 && type != kCounter32 && type != kTimeTicks)
        return v;
    v.type_ = type;
    v.bytes_ = littleEndian(value);
    return v;
}

// An object identifier value.
SSNMPValue SSNMPValue::FromOid(const SSNMPOid& oid)
{
    SSNMPValue v;
    v.type_ = kOid;
    v.oid_ = oid;
    return v;
}

// An IPv4 address from its bytes in network order.
SSNMPValue SSNMPValue::FromIPv4(const std::uint8_t bytes[4])
{
    SSNMPValue v;
    v.type_ = kIPv4Address;
    v.bytes_.assign(bytes, bytes + 4);
    return v;
}

// The NULL value.
SSNMPValue SSNMPValue::Null()
{
    SSNMPValue v;
    v.type_ = kNull;
    return v;
}

// Whether the value carries data.
bool SSNMPValue::isValid() const
{
    return type_ >= kInt32 && type_ <= kTimeTicks;
}

// The number of a numeric value.
std::int32_t SSNMPValue::toInt32() const
{
    switch (type_) {
    case kInt32:
    case kUInt32:
    case kCounter32:
    case kTimeTicks:
        return static_cast<std::int32_t>(fromLittleEndian(bytes_));
    default:
        return 0;
    }
}

// The display text.
std::wstring SSNMPValue::toString() const
{
    switch (type_) {
    case kInt32:
        return std::to_wstring(toInt32());
    case kUInt32:
    case kCounter32:
    case kTimeTicks:
        return std::to_wstring(fromLittleEndian(bytes_));
    case kOctetString:
    case kBitString:
        return printableText(bytes_);
    case kOid:
        return oid_.toString();
    case kIPv4Address:
        return std::to_wstring(bytes_[0]) + L"." + std::to_wstring(bytes_[1]) + L"." +
               std::to_wstring(bytes_[2]) + L"." + std::to_wstring(bytes_[3]);
    default:
        return std::wstring();
    }
}

// The raw bytes.
SByteRange SSNMPValue::toByteRange() const
{
    if (bytes_.empty())
        return SByteRange{};
    return SByteRange{bytes_.data(), bytes_.size()};
}

} // namespace VeltorFramework::SNMPSDK2
