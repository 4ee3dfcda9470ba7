// A value read for one object: its identifier, its kind and the value as text, bytes or integer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "deviceio/SSNMPOidDesc.h"

namespace VeltorFramework::SNMPSDK {

class SSNMPOidValue {
public:
    SSNMPOidValue() = default;
    // The identifier and kind of a descriptor, no value yet.
    explicit SSNMPOidValue(const SSNMPOidDesc& desc) : name_(desc.getName()), kind_(desc.getKind()) {}
    SSNMPOidValue(std::wstring oid, std::wstring text);
    SSNMPOidValue(std::wstring oid, std::int32_t value);
    SSNMPOidValue(std::wstring oid, const std::uint8_t* bytes, std::size_t count);

    const std::wstring& getName() const { return name_; }
    int getKind() const { return kind_; }
    // Whether a value was stored.
    bool hasValue() const { return hasValue_; }
    const std::wstring& getStrVal() const { return text_; }
    const std::vector<std::uint8_t>& getByteVal() const { return bytes_; }
    std::int32_t getIntVal() const { return number_; }

    void setStrVal(const std::wstring& text);
    void setByteVal(const std::uint8_t* bytes, std::size_t count);
    void setIntVal(std::int32_t value);

private:
    std::wstring name_;
    int kind_ = SSNMPOidDesc::kText;
    bool hasValue_ = false;
    std::wstring text_;
    std::vector<std::uint8_t> bytes_;
    std::int32_t number_ = 0;
};

// Read values by identifier text.
using SSNMPOidValueMap = std::map<std::wstring, SSNMPOidValue>;

} // namespace VeltorFramework::SNMPSDK
