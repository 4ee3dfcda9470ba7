#include "snmp/VarBind.h"

#include "snmp/Counter.h"
#include "snmp/Gauge.h"
#include "snmp/IPAddress.h"
#include "snmp/IPv6Address.h"
#include "snmp/Integer.h"
#include "snmp/NetworkAddress.h"
#include "snmp/Null.h"
#include "snmp/OctetString.h"
#include "snmp/TimeTicks.h"

namespace snmp {

namespace {
// A new object of the class T holding a copy of the source, which is of that class.
template <class T> std::unique_ptr<SNMPDataType> copyAs(const SNMPDataType& source)
{
    return std::make_unique<T>(static_cast<const T&>(source));
}
} // namespace

// A new value object of the source's class (told by its data type) holding a copy of its value.
std::unique_ptr<SNMPDataType> copyValue(const SNMPDataType& source)
{
    switch (source.getDataType()) {
    case SNMP_DT_INTEGER:
        return copyAs<Integer>(source);
    case SNMP_DT_OCTETSTRING:
        return copyAs<OctetString>(source);
    case SNMP_DT_NULL:
        return copyAs<Null>(source);
    case SNMP_DT_OID:
        return copyAs<OID>(source);
    case SNMP_DT_IPADDRESS:
        if (static_cast<const NetworkAddress&>(source).getAddressType() == SNMP_AT_IPV6ADDRESS)
            return copyAs<IPv6Address>(source);
        return copyAs<IPAddress>(source);
    case SNMP_DT_COUNTER:
        return copyAs<Counter>(source);
    case SNMP_DT_GAUGE:
        return copyAs<Gauge>(source);
    case SNMP_DT_TIMETICKS:
        return copyAs<TimeTicks>(source);
    default:
        return nullptr;
    }
}

// A new empty value object for a BER value tag.
std::unique_ptr<SNMPDataType> newValueForTag(int tag)
{
    switch (tag) {
    case 0x02:
        return std::make_unique<Integer>();
    case 0x04:
        return std::make_unique<OctetString>();
    case 0x05:
        return std::make_unique<Null>();
    case 0x06:
        return std::make_unique<OID>();
    case 0x40:
        return std::make_unique<IPAddress>();
    case 0x41:
        return std::make_unique<Counter>();
    case 0x42:
        return std::make_unique<Gauge>();
    case 0x43:
        return std::make_unique<TimeTicks>();
    default:
        return nullptr;
    }
}

// A binding for the identifier, without a value.
VarBind::VarBind(const OID& oid) : oid_(oid) {}

// A deep copy of the other binding.
VarBind::VarBind(const VarBind& other) : oid_(other.oid_)
{
    if (other.value_)
        value_ = copyValue(*other.value_);
}

// Copies the identifier, then the value when the source has one.
VarBind& VarBind::operator=(const VarBind& other)
{
    if (this != &other) {
        oid_ = other.oid_;
        if (other.value_)
            setValue(other.value_.get());
    }
    return *this;
}

// Copies the identifier under the identifier rules.
int VarBind::setOID(const OID& oid)
{
    oid_ = oid;
    return 0;
}

// Replaces the value by a copy; -16 and no change without a source.
int VarBind::setValue(const SNMPDataType* value)
{
    if (!value)
        return SNMP_INVALID_VALUE_IN_VARBIND;
    value_ = copyValue(*value);
    return 0;
}

// Deletes the binding, or empties it in place.
void DeleteVarBind(VarBind* binding, int flag)
{
    if (binding == nullptr)
        return;
    if ((flag & 1) != 0) {
        delete binding;
        return;
    }
    *binding = VarBind();
}

// The identifier's code, else the value's code, else 0.
int VarBind::isValid() const
{
    if (int rc = oid_.isValid())
        return rc;
    return value_ ? value_->isValid() : 0;
}

} // namespace snmp
