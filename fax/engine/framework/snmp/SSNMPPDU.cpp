// PDUs, binding lists and their iterators.
#include "snmp/SSNMPPDU.h"

#include "snmp/SSNMPLibrary.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace VeltorFramework::SNMPSDK2 {

// ---- iterator ----

SSNMPVarBindList::const_iterator& SSNMPVarBindList::const_iterator::operator++()
{
    if (at_)
        at_ = at_->next_variable;
    cached_ = false;
    return *this;
}

SSNMPVarBindList::const_iterator SSNMPVarBindList::const_iterator::operator+(std::size_t n) const
{
    const variable_list* p = at_;
    while (p && n--)
        p = p->next_variable;
    return const_iterator(p);
}

const SSNMPVarBind& SSNMPVarBindList::const_iterator::operator*() const
{
    if (!cached_) {
        if (at_) {
            std::vector<unsigned> arcs(at_->name_length);
            for (std::size_t i = 0; i < at_->name_length; ++i)
                arcs[i] = static_cast<unsigned>(at_->name[i]);
            binding_.first = SSNMPOid(arcs.data(), static_cast<unsigned>(arcs.size()));
            binding_.second = SSNMPValue::FromWire(at_);
        } else {
            binding_.first = SSNMPOid();
            binding_.second = SSNMPValue::Null();
        }
        cached_ = true;
    }
    return binding_;
}

SWString SSNMPVarBindList::const_iterator::toDisplayString() const
{
    SWString out;
    if (!at_)
        return out;
    u_char* buf = nullptr;
    size_t bufLength = 0, outLength = 0;
    int printed = 0;
    {
        SSNMPLibraryLock hold;
        printed = sprint_realloc_value(&buf, &bufLength, &outLength, 1, at_->name, at_->name_length, at_);
    }
    if (printed && buf)
        out.assignUtf8(reinterpret_cast<const char*>(buf), outLength);
    std::free(buf);
    return out;
}

// ---- list ----

SSNMPVarBindList::SSNMPVarBindList(const SSNMPVarBindList& other)
{
    variable_list* source = *other.headSlot();
    if (source) {
        SSNMPLibraryLock hold;
        own_ = snmp_clone_varbind(source);
    }
}

SSNMPVarBindList& SSNMPVarBindList::operator=(SSNMPVarBindList other)
{
    swap(other);
    return *this;
}

SSNMPVarBindList::~SSNMPVarBindList()
{
    freeOwn();
}

void SSNMPVarBindList::swap(SSNMPVarBindList& other) noexcept
{
    std::swap(own_, other.own_);
    std::swap(pduHead_, other.pduHead_);
}

void SSNMPVarBindList::freeOwn()
{
    if (own_) {
        SSNMPLibraryLock hold;
        snmp_free_varbind(own_);
    }
    own_ = nullptr;
}

void SSNMPVarBindList::referTo(variable_list** head)
{
    freeOwn();
    pduHead_ = head;
}

void SSNMPVarBindList::push_back(const SSNMPOid& name, const SSNMPValue& value)
{
    std::vector<oid> arcs(name.data(), name.data() + name.length());
    std::vector<oid> valueArcs;
    struct counter64 c64 {};
    std::uint32_t scratch[2];
    const void* data = nullptr;
    size_t length = 0;
    u_char tag = value.wireTag();
    switch (value.getType()) {
    case SSNMPValue::TypeUnknown:
    case SSNMPValue::TypeNull:
    case SSNMPValue::TypeNoSuchObject:
    case SSNMPValue::TypeNoSuchInstance:
    case SSNMPValue::TypeEndOfMIBView:
        break;
    case SSNMPValue::TypeCounter64: {
        std::uint64_t v = static_cast<std::uint64_t>(value.toInt64());
        c64.high = static_cast<u_long>(v >> 32);
        c64.low = static_cast<u_long>(v & 0xFFFFFFFFu);
        data = &c64;
        length = sizeof c64;
        break;
    }
    case SSNMPValue::TypeOid: {
        SSNMPOid o = value.toOid();
        valueArcs.assign(o.data(), o.data() + o.length());
        data = valueArcs.data();
        length = valueArcs.size() * sizeof(oid);
        break;
    }
    default: {
        Common::SConstByteRange r = value.wireData(scratch);
        data = r.data;
        length = r.length;
        break;
    }
    }
    SSNMPLibraryLock hold;
    snmp_varlist_add_variable(headSlot(), arcs.data(), arcs.size(), tag, data, length);
}

SSNMPVarBindList::iterator SSNMPVarBindList::begin() const
{
    return iterator(*headSlot());
}

bool SSNMPVarBindList::empty() const
{
    return *headSlot() == nullptr;
}

std::size_t SSNMPVarBindList::size() const
{
    std::size_t n = 0;
    for (const variable_list* p = *headSlot(); p; p = p->next_variable)
        ++n;
    return n;
}

// ---- PDU ----

namespace {

int commandOf(SSNMPPDU::Type t)
{
    switch (t) {
    case SSNMPPDU::GET:
        return SNMP_MSG_GET;
    case SSNMPPDU::GETNEXT:
        return SNMP_MSG_GETNEXT;
    case SSNMPPDU::RESPONSE:
        return SNMP_MSG_RESPONSE;
    case SSNMPPDU::SET:
        return SNMP_MSG_SET;
    case SSNMPPDU::GETBULK:
        return SNMP_MSG_GETBULK;
    default:
        return 0;
    }
}

} // namespace

SSNMPPDU::SSNMPPDU(Type type)
{
    snmp_pdu* made = nullptr;
    {
        SSNMPLibraryLock hold;
        made = snmp_pdu_create(commandOf(type));
    }
    if (made)
        adopt(made);
}

SSNMPPDU::SSNMPPDU(const SSNMPPDU& other)
{
    if (other.pdu_) {
        snmp_pdu* copy = nullptr;
        {
            SSNMPLibraryLock hold;
            copy = snmp_clone_pdu(other.pdu_);
        }
        if (copy)
            adopt(copy);
    }
}

SSNMPPDU& SSNMPPDU::operator=(const SSNMPPDU& other)
{
    if (this != &other) {
        SSNMPPDU copy(other);
        release();
        if (copy.pdu_) {
            snmp_pdu* p = copy.pdu_;
            copy.list_.referTo(nullptr);
            copy.pdu_ = nullptr;
            adopt(p);
        }
    }
    return *this;
}

void SSNMPPDU::release()
{
    list_.referTo(nullptr);
    if (pdu_ && owned_) {
        SSNMPLibraryLock hold;
        snmp_free_pdu(pdu_);
    }
    pdu_ = nullptr;
    owned_ = true;
}

void SSNMPPDU::adopt(snmp_pdu* pdu)
{
    release();
    pdu_ = pdu;
    owned_ = true;
    if (pdu_)
        list_.referTo(&pdu_->variables);
}

void SSNMPPDU::wrapReceived(snmp_pdu* pdu)
{
    release();
    pdu_ = pdu;
    owned_ = false;
    if (pdu_)
        list_.referTo(&pdu_->variables);
}

SSNMPPDU::Type SSNMPPDU::getType() const
{
    if (!pdu_)
        return None;
    switch (pdu_->command) {
    case SNMP_MSG_GET:
        return GET;
    case SNMP_MSG_GETNEXT:
        return GETNEXT;
    case SNMP_MSG_RESPONSE:
        return RESPONSE;
    case SNMP_MSG_SET:
        return SET;
    case SNMP_MSG_GETBULK:
        return GETBULK;
    default:
        return None;
    }
}

bool SSNMPPDU::isRequest() const
{
    Type t = getType();
    return t == GET || t == GETNEXT || t == SET || t == GETBULK;
}

int SSNMPPDU::getRequestId() const
{
    return pdu_ ? static_cast<int>(pdu_->reqid) : 0;
}

SSNMPPDU::ErrorStatus SSNMPPDU::mapErrorStatus(long raw)
{
    if (raw == 0 || raw == -1)
        return 0;
    if (raw >= 1 && raw <= 18)
        return static_cast<ErrorStatus>(raw + 1);
    return 1;
}

SSNMPPDU::ErrorStatus SSNMPPDU::getErrorStatus() const
{
    return pdu_ ? mapErrorStatus(pdu_->errstat) : 0;
}

unsigned SSNMPPDU::getErrorIndex() const
{
    if (!pdu_ || pdu_->errindex == -1)
        return 0;
    return static_cast<unsigned>(pdu_->errindex);
}

bool SSNMPPDU::getRemoteEndpoint(NetSDK::SEndpoint& out) const
{
    if (!pdu_ || !pdu_->transport_data)
        return false;
    const auto* raw = static_cast<const sockaddr*>(pdu_->transport_data);
    std::size_t n = static_cast<std::size_t>(pdu_->transport_data_length);
    if (n < sizeof raw->sa_family)
        return false;
    sa_family_t family;
    std::memcpy(&family, raw, sizeof family);
    if (family == AF_INET && n >= sizeof(sockaddr_in)) {
        sockaddr_in a;
        std::memcpy(&a, raw, sizeof a);
        return NetSDK::SEndpoint::fromRaw(reinterpret_cast<sockaddr*>(&a), sizeof a, out);
    }
    if (family == AF_INET6 && n >= sizeof(sockaddr_in6)) {
        sockaddr_in6 a;
        std::memcpy(&a, raw, sizeof a);
        return NetSDK::SEndpoint::fromRaw(reinterpret_cast<sockaddr*>(&a), sizeof a, out);
    }
    return false;
}

} // namespace VeltorFramework::SNMPSDK2
