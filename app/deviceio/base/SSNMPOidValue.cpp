#include "deviceio/SSNMPOidValue.h"

namespace VeltorFramework::SNMPSDK {

// A text value under an identifier.
SSNMPOidValue::SSNMPOidValue(std::wstring oid, std::wstring text)
    : name_(std::move(oid)), kind_(SSNMPOidDesc::kText)
{
    setStrVal(text);
}

// An integer value under an identifier.
SSNMPOidValue::SSNMPOidValue(std::wstring oid, std::int32_t value)
    : name_(std::move(oid)), kind_(SSNMPOidDesc::kInteger)
{
    setIntVal(value);
}

// A byte value under an identifier.
SSNMPOidValue::SSNMPOidValue(std::wstring oid, const std::uint8_t* bytes, std::size_t count)
    : name_(std::move(oid)), kind_(SSNMPOidDesc::kBytes)
{
    setByteVal(bytes, count);
}

// Stores a text.
void SSNMPOidValue::setStrVal(const std::wstring& text)
{
    text_ = text;
    hasValue_ = true;
}

// Stores a copy of the bytes.
void SSNMPOidValue::setByteVal(const std::uint8_t* bytes, std::size_t count)
{
    if (bytes && count)
        bytes_.assign(bytes, bytes + count);
    else
        bytes_.clear();
    hasValue_ = true;
}

// Stores an integer.
void SSNMPOidValue::setIntVal(std::int32_t value)
{
    number_ = value;
    hasValue_ = true;
}

} // namespace VeltorFramework::SNMPSDK
