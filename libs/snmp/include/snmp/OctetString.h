// An octet string: the value text, a hex flag for values given as hexadecimal digit pairs, and the
// upper-case hex text of the bytes received.
#pragma once

#include "snmp/SNMPDataType.h"

#include <cstddef>
#include <string>

namespace snmp {

class Codec;
class SNMPManager;

class OctetString : public SNMPDataType {
public:
    OctetString() = default;
    OctetString(const OctetString& other) = default;
    OctetString(const char* text, int hexFlag);
    OctetString& operator=(const OctetString& other);

    EnumDataType getDataType() const override { return SNMP_DT_OCTETSTRING; }
    // The value text: the bytes up to the first zero byte.
    const char* toString() const override { return value_.c_str(); }
    int isValid() const override { return 0; }
    const char* getValue() const { return value_.c_str(); }
    int setValue(const char* text, int hexFlag);
    // The hex text of the bytes received; null when there is none.
    const char* toHexString() const;
    int getHexFlag() const { return hexFlag_; }

    static constexpr std::size_t maxLength = 1024;

private:
    friend class Codec;
    friend class SNMPManager;
    static std::string HtoA(const unsigned char* bytes, std::size_t count);
    // Pairs of hex digits to bytes; false when a pair is not hexadecimal.
    static bool AtoH(const std::string& text, std::string& bytes);
    void setHexString(std::string hex);
    // Stores a received value: all its bytes (the text form ends at the first zero byte); the hex text is
    // made from them when first asked for.
    void setReceived(const unsigned char* bytes, std::size_t count);

    // The value text, or every byte received (a zero byte among them ends the text form).
    std::string value_;
    int hexFlag_ = 0;
    // 0 no hex text, 1 the hex text of value_ is still to be made, 2 hex_ holds it.
    mutable int hexState_ = 0;
    mutable std::string hex_;
};

} // namespace snmp
