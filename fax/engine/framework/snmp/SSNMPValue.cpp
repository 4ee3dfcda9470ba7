// SNMP values.
#include "snmp/SSNMPValue.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstring>
#include <new>
#include <vector>

namespace VeltorFramework::SNMPSDK2 {

SSNMPValue SSNMPValue::number(Type t, std::uint32_t v)
{
    SSNMPValue out(t);
    out.payload_.word = v;
    return out;
}

SSNMPValue SSNMPValue::FromInt32(int v)
{
    return number(TypeInt32, static_cast<std::uint32_t>(v));
}

SSNMPValue SSNMPValue::FromCounter64(std::uint64_t v)
{
    SSNMPValue out(TypeCounter64);
    out.payload_.word = v;
    return out;
}

SSNMPValue SSNMPValue::FromOid(const SSNMPOid& oid)
{
    return FromBytes(oid.data(), oid.length() * 4, TypeOid);
}

SSNMPValue SSNMPValue::FromBytes(const void* data, unsigned length, Type type)
{
    SSNMPValue out(type);
    if (type != TypeOctetString && type != TypeBitString && type != TypeOid)
        return SSNMPValue(TypeNull);
    if (length == 0 || !data)
        return out;
    auto* copy = static_cast<std::uint8_t*>(VFBasicAllocator::AllocBuffer(length));
    if (!copy)
        return SSNMPValue(TypeNull);
    std::memcpy(copy, data, length);
    out.payload_.bytes = copy;
    out.length_ = length;
    return out;
}

SSNMPValue SSNMPValue::FromWire(const variable_list* v)
{
    if (!v)
        return Unknown();
    switch (v->type) {
    case ASN_INTEGER:
        return FromInt32(v->val.integer ? static_cast<int>(*v->val.integer) : 0);
    case ASN_BIT_STR: {
        SSNMPValue out;
        out.setBitStringView(v->val.bitstring, v->val_len);
        return out;
    }
    case ASN_OCTET_STR: {
        SSNMPValue out;
        out.setOctetStringView(v->val.string, v->val_len);
        return out;
    }
    case ASN_NULL:
        return Null();
    case ASN_OBJECT_ID: {
        std::size_t n = v->val.objid ? v->val_len / sizeof(oid) : 0;
        std::vector<std::uint32_t> arcs(n);
        for (std::size_t i = 0; i < n; ++i)
            arcs[i] = static_cast<std::uint32_t>(v->val.objid[i]);
        return FromBytes(arcs.data(), static_cast<unsigned>(n * 4), TypeOid);
    }
    case ASN_IPADDRESS: {
        std::uint32_t a = 0;
        if (v->val.string && v->val_len >= 4)
            std::memcpy(&a, v->val.string, 4);
        return FromIPv4Address(a);
    }
    case ASN_COUNTER:
        return FromCounter32(v->val.integer ? static_cast<std::uint32_t>(*v->val.integer) : 0);
    case ASN_GAUGE:
        return FromUInt32(v->val.integer ? static_cast<std::uint32_t>(*v->val.integer) : 0);
    case ASN_TIMETICKS:
        return FromTimeTicks(v->val.integer ? static_cast<std::uint32_t>(*v->val.integer) : 0);
    case ASN_COUNTER64:
        if (!v->val.counter64)
            return FromCounter64(0);
        return FromCounter64((std::uint64_t(v->val.counter64->high & 0xFFFFFFFFu) << 32) |
                             (v->val.counter64->low & 0xFFFFFFFFu));
    case SNMP_NOSUCHOBJECT:
        return NoSuchObject();
    case SNMP_NOSUCHINSTANCE:
        return NoSuchInstance();
    case SNMP_ENDOFMIBVIEW:
        return EndOfMibView();
    default:
        return Unknown();
    }
}

SSNMPValue::SSNMPValue(const SSNMPValue& other)
{
    copyFrom(other);
}

SSNMPValue& SSNMPValue::operator=(const SSNMPValue& other)
{
    if (this != &other) {
        reset();
        copyFrom(other);
    }
    return *this;
}

void SSNMPValue::copyFrom(const SSNMPValue& other)
{
    type_ = other.type_;
    owned_ = true;
    if (other.holdsBytes()) {
        payload_.word = 0;
        length_ = 0;
        if (other.length_ && other.payload_.bytes) {
            auto* copy = static_cast<std::uint8_t*>(VFBasicAllocator::AllocBuffer(static_cast<std::size_t>(other.length_)));
            if (!copy) {
                type_ = TypeNull;
                return;
            }
            std::memcpy(copy, other.payload_.bytes, static_cast<std::size_t>(other.length_));
            payload_.bytes = copy;
            length_ = other.length_;
        }
        return;
    }
    payload_.word = other.payload_.word;
    length_ = other.length_;
    owned_ = true;
}

void SSNMPValue::setOctetStringView(const void* data, std::uint64_t length)
{
    reset();
    type_ = TypeOctetString;
    payload_.bytes = data;
    length_ = data ? length : 0;
    owned_ = false;
}

void SSNMPValue::setBitStringView(const void* data, std::uint64_t length)
{
    setOctetStringView(data, length);
    type_ = TypeBitString;
}

void SSNMPValue::reset()
{
    if (holdsBytes() && owned_)
        VFBasicAllocator::DeallocBuffer(const_cast<void*>(payload_.bytes));
    type_ = TypeNull;
    payload_.word = 0;
    length_ = 0;
    owned_ = true;
}

long SSNMPValue::toInt32() const
{
    switch (type_) {
    case TypeInt32:
    case TypeUInt32:
    case TypeCounter32:
    case TypeCounter64:
    case TypeIPv4Address:
    case TypeTimeTicks:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(payload_.word));
    default:
        return 0;
    }
}

std::int64_t SSNMPValue::toInt64() const
{
    switch (type_) {
    case TypeInt32:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(payload_.word));
    case TypeUInt32:
    case TypeCounter32:
    case TypeIPv4Address:
    case TypeTimeTicks:
        return static_cast<std::uint32_t>(payload_.word);
    case TypeCounter64:
        return static_cast<std::int64_t>(payload_.word);
    default:
        return 0;
    }
}

Common::SConstByteRange SSNMPValue::toByteRange() const
{
    switch (type_) {
    case TypeOctetString:
    case TypeBitString:
    case TypeOid:
        return {payload_.bytes, static_cast<std::uint32_t>(length_)};
    case TypeInt32:
    case TypeUInt32:
    case TypeCounter32:
    case TypeIPv4Address:
    case TypeTimeTicks:
        return {&payload_.word, 4};
    case TypeCounter64:
        return {&payload_.word, 8};
    default:
        return {};
    }
}

SSNMPOid SSNMPValue::toOid() const
{
    if (type_ != TypeOid || !payload_.bytes)
        return SSNMPOid();
    unsigned n = static_cast<unsigned>(length_ / 4);
    std::vector<unsigned> arcs(n);
    std::memcpy(arcs.data(), payload_.bytes, n * 4);
    return SSNMPOid(arcs.data(), n);
}

SWString SSNMPValue::toString() const
{
    SWString out;
    if ((type_ == TypeOctetString || type_ == TypeBitString) && length_ && payload_.bytes)
        out.assignUtf8(static_cast<const char*>(payload_.bytes), static_cast<std::size_t>(length_));
    return out;
}

Common::SConstByteRange SSNMPValue::wireData(std::uint32_t (&scratch)[2]) const
{
    if (type_ == TypeCounter64) {
        scratch[0] = static_cast<std::uint32_t>(payload_.word >> 32);
        scratch[1] = static_cast<std::uint32_t>(payload_.word);
        return {scratch, 8};
    }
    return toByteRange();
}

std::uint8_t SSNMPValue::wireTag() const
{
    switch (type_) {
    case TypeNoSuchObject:
        return 0x80;
    case TypeNoSuchInstance:
        return 0x81;
    case TypeEndOfMIBView:
        return 0x82;
    case TypeInt32:
        return 0x02;
    case TypeUInt32:
        return 0x42;
    case TypeCounter32:
        return 0x41;
    case TypeCounter64:
        return 0x46;
    case TypeOctetString:
        return 0x04;
    case TypeBitString:
        return 0x03;
    case TypeOid:
        return 0x06;
    case TypeIPv4Address:
        return 0x40;
    case TypeTimeTicks:
        return 0x43;
    default:
        return 0x05;
    }
}

const wchar_t* snmpValueTypeName(SSNMPValue::Type t)
{
    static const wchar_t* const names[] = {
        L"TypeUnknown",   L"TypeNull",       L"TypeNoSuchObject", L"TypeNoSuchInstance", L"TypeEndOfMIBView",
        L"TypeInt32",     L"TypeUInt32",     L"TypeCounter32",    L"TypeCounter64",      L"TypeOctetString",
        L"TypeBitString", L"TypeOid",        L"TypeIPv4Address",  L"TypeTimeTicks"};
    unsigned i = static_cast<unsigned>(t);
    return i < sizeof names / sizeof names[0] ? names[i] : L"Undefined";
}

} // namespace VeltorFramework::SNMPSDK2
