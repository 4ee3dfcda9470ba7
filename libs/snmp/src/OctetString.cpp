#include "snmp/OctetString.h"

#include "plat/hex.h"

#include <cstring>

namespace snmp {

// Builds a string from a text and hex flag; an invalid text leaves it empty.
OctetString::OctetString(const char* text, int hexFlag)
{
    setValue(text, hexFlag);
}

// Copies value text, hex flag and hex text.
OctetString& OctetString::operator=(const OctetString& other)
{
    if (this != &other) {
        value_ = other.value_;
        hexFlag_ = other.hexFlag_;
        hexState_ = other.hexState_;
        hex_ = other.hex_;
    }
    return *this;
}

// Stores the hex flag and the text (at most 1024 characters); -6 and no change otherwise.
int OctetString::setValue(const char* text, int hexFlag)
{
    if (!text || std::strlen(text) > maxLength)
        return SNMP_INVALID_OCTETSTRING;
    hexFlag_ = hexFlag;
    value_ = text;
    hex_.clear();
    hexState_ = 0;
    return 0;
}

// Bytes to upper-case hexadecimal text, two digits per byte.
std::string OctetString::HtoA(const unsigned char* bytes, std::size_t count)
{
    return plat::hexEncode(bytes, count);
}

// Pairs of hex digits to bytes (text length / 2 of them); false on a digit that is not hexadecimal.
bool OctetString::AtoH(const std::string& text, std::string& bytes)
{
    bytes.clear();
    return plat::hexDecode(text, bytes, {.ignoreLoneTail = true}) == std::string::npos;
}

// Stores the hex text of received bytes.
void OctetString::setHexString(std::string hex)
{
    hex_ = std::move(hex);
    hexState_ = 2;
}

// The hex text of the bytes received, made on first use; null when there is none.
const char* OctetString::toHexString() const
{
    if (hexState_ == 1) {
        hex_ = HtoA(reinterpret_cast<const unsigned char*>(value_.data()), value_.size());
        hexState_ = 2;
    }
    return hexState_ == 2 ? hex_.c_str() : nullptr;
}

// Stores a received value: all its bytes; the hex text is made when first asked for.
void OctetString::setReceived(const unsigned char* bytes, std::size_t count)
{
    hexFlag_ = 0;
    value_.assign(reinterpret_cast<const char*>(bytes), count);
    hexState_ = count != 0 ? 1 : 0;
}

} // namespace snmp
