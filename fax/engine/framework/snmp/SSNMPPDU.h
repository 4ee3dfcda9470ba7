// SNMP PDUs and their variable bindings over Net-SNMP's own structures: made, copied and freed
// under the library lock; a received PDU is viewed, never owned.
#pragma once

#include "net/SEndpoint.h"
#include "snmp/SSNMPOid.h"
#include "snmp/SSNMPValue.h"

#include <cstdint>
#include <utility>

struct snmp_pdu;
struct variable_list;

namespace VeltorFramework::SNMPSDK2 {

using SSNMPVarBind = std::pair<SSNMPOid, SSNMPValue>;

class SSNMPVarBindList {
public:
    // A read position over the bindings; the binding is converted on first access.
    class const_iterator {
    public:
        const_iterator() = default;
        explicit const_iterator(const variable_list* at) : at_(at) {}
        const_iterator(const const_iterator& other) : at_(other.at_) {}
        const_iterator& operator=(const const_iterator& other)
        {
            at_ = other.at_;
            cached_ = false;
            return *this;
        }
        const_iterator& operator++();
        const_iterator operator+(std::size_t n) const;
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend bool operator!=(const const_iterator& a, const const_iterator& b) { return a.at_ != b.at_; }
        const SSNMPVarBind& operator*() const;
        const SSNMPVarBind* operator->() const { return &**this; }
        // The library's printed form of the value (no type prefix); empty at the end.
        SWString toDisplayString() const;
        const variable_list* raw() const { return at_; }

    private:
        const variable_list* at_ = nullptr;
        mutable SSNMPVarBind binding_;
        mutable bool cached_ = false;
    };
    using iterator = const_iterator;

    SSNMPVarBindList() = default;
    SSNMPVarBindList(const SSNMPVarBindList& other);
    SSNMPVarBindList& operator=(SSNMPVarBindList other);
    ~SSNMPVarBindList();
    void swap(SSNMPVarBindList& other) noexcept;

    // Frees the own bindings and refers to a PDU's list without owning it.
    void referTo(variable_list** head);
    // Appends one binding; nothing when the library cannot allocate it.
    void push_back(const SSNMPOid& name, const SSNMPValue& value);
    void push_back(const SSNMPVarBind& binding) { push_back(binding.first, binding.second); }
    iterator begin() const;
    iterator end() const { return iterator(); }
    bool empty() const;
    std::size_t size() const;

private:
    variable_list** headSlot() const { return pduHead_ ? pduHead_ : const_cast<variable_list**>(&own_); }
    void freeOwn();

    variable_list* own_ = nullptr;
    variable_list** pduHead_ = nullptr;
};

class SSNMPPDU {
public:
    enum Type { None = 0, GET = 1, GETNEXT = 2, RESPONSE = 3, SET = 4, GETBULK = 5 };
    using ErrorStatus = std::uint32_t;

    SSNMPPDU() = default;
    explicit SSNMPPDU(Type type);
    SSNMPPDU(const SSNMPPDU& other);
    SSNMPPDU& operator=(const SSNMPPDU& other);
    ~SSNMPPDU() { release(); }

    // Frees an owned PDU; the wrapper becomes empty.
    void release();
    // Takes ownership of a library PDU.
    void adopt(snmp_pdu* pdu);
    // A view of a received PDU, valid while the library keeps it.
    void wrapReceived(snmp_pdu* pdu);

    bool hasPdu() const { return pdu_ != nullptr; }
    bool isOwned() const { return owned_; }
    Type getType() const;
    bool isRequest() const;
    int getRequestId() const;
    // The error status mapped: 0 for none, the standard 1-18 plus one, 1 for anything else.
    ErrorStatus getErrorStatus() const;
    unsigned getErrorIndex() const;
    // Where a received PDU came from.
    bool getRemoteEndpoint(NetSDK::SEndpoint& out) const;
    SSNMPVarBindList& getVarBindList() { return list_; }
    const SSNMPVarBindList& getVarBindList() const { return list_; }
    snmp_pdu* raw() const { return pdu_; }

    // The mapping of a raw error-status field.
    static ErrorStatus mapErrorStatus(long raw);

private:
    snmp_pdu* pdu_ = nullptr;
    bool owned_ = true;
    SSNMPVarBindList list_;
};

} // namespace VeltorFramework::SNMPSDK2
