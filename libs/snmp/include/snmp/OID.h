// An object identifier kept as its dotted-decimal text.
#pragma once

#include "snmp/SNMPDataType.h"
#include "snmp/SharedText.h"

#include <string>

namespace snmp {

class Codec;

class OID : public SNMPDataType {
public:
    OID() = default;
    OID(const OID& other) = default;
    explicit OID(const char* text);
    OID& operator=(const OID& other);

    EnumDataType getDataType() const override { return SNMP_DT_OID; }
    const char* toString() const override { return text_.c_str(); }
    int isValid() const override;
    const char* getValue() const { return text_.c_str(); }
    int setValue(const char* text);

    // True when the text is empty or dotted groups of decimal digits, at most 255 characters.
    static bool isValidText(const char* text);

private:
    friend class Codec;
    detail::SharedText text_;
    // The BER content of the identifier, made on its first encoding: 0 not yet, 1 made, -1 not encodable.
    mutable std::string ber_;
    mutable int berState_ = 0;
};

} // namespace snmp
