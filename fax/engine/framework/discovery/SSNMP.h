// The simple request interface over the SNMP sessions: a list of objects, one target, one GET or
// GET-NEXT sent to the device or as a broadcast or multicast, and every answer handed to the
// caller's functor as a host with its values.
#pragma once

#include "core/SDynamicBuffer.h"
#include "core/SString.h"
#include "net/SIPAddress.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace VeltorFramework::SNMPSDK {

class SSNMPOidDesc {
public:
    enum OidValueType { String = 0, Bytes = 1, Integer = 2 };

    SSNMPOidDesc(const SWString& name, OidValueType type) : name_(name), type_(type) {}
    SSNMPOidDesc(const wchar_t* name, OidValueType type) : name_(name), type_(type) {}
    const SWString& getName() const { return name_; }
    OidValueType getType() const { return type_; }

private:
    SWString name_;
    OidValueType type_;
};

class SSNMPOidValue {
public:
    SSNMPOidValue() = default;
    explicit SSNMPOidValue(const SSNMPOidDesc& desc) : name(desc.getName()), type(desc.getType()) {}

    const SWString& getName() const { return name; }
    SSNMPOidDesc::OidValueType getType() const { return type; }
    const SWString& getStrVal() const { return strVal; }
    const SDynamicBuffer<unsigned char>& getByteVal() const { return byteVal; }
    std::int32_t getIntVal() const { return intVal; }

    SWString name;
    SSNMPOidDesc::OidValueType type = SSNMPOidDesc::String;
    SWString strVal;
    SDynamicBuffer<unsigned char> byteVal;
    std::int32_t intVal = 0;
};

class SSNMPHost {
public:
    SSNMPHost(const SWString& address, const SWString& localAddress) : address_(address), localAddress_(localAddress) {}
    virtual ~SSNMPHost() = default;

    // Keeps the first value given for a name.
    bool addValue(const SWString& name, const SSNMPOidValue& value);
    bool getValue(const SWString& name, SSNMPOidValue& out) const;
    const SWString& address() const { return address_; }
    const SWString& localAddress() const { return localAddress_; }
    std::size_t valueCount() const { return values_.size(); }

private:
    SWString address_;
    SWString localAddress_;
    std::map<std::wstring, SSNMPOidValue> values_;
};

class ISSNMPFunctor {
public:
    ISSNMPFunctor() = default;
    virtual ~ISSNMPFunctor() = default;
    // One answering host; true stops the whole request.
    virtual bool operator()(SSNMPHost& host) = 0;
    std::uint64_t count = 0; // hosts handed over so far
};

class SSNMP {
public:
    explicit SSNMP(const SWString& community) : community_(community) {}

    // 0: the default interface and every local interface; 1: the local address set; 2: the
    // default interface only. Used for broadcast requests.
    void setInterfaceMode(unsigned mode) { interfaceMode_ = mode; }
    void setLocalAddress(const SWString& address) { localAddress_ = address; }

    // Sends one GET (pduKind 0) or GET-NEXT (1) of the objects and serves the answers on this
    // thread until nothing is pending; each try waits a third of `timeout`. True when a host was
    // handed to the functor.
    bool requestAsync(bool broadcast, const wchar_t* address, int pduKind, const std::vector<SSNMPOidDesc>& oids,
                      ISSNMPFunctor& functor, unsigned timeout);
    bool requestAsync(bool broadcast, const wchar_t* address, const std::vector<SSNMPOidDesc>& oids,
                      ISSNMPFunctor& functor, unsigned timeout)
    {
        return requestAsync(broadcast, address, 0, oids, functor, timeout);
    }

private:
    unsigned interfaceMode_ = 0;
    SWString localAddress_;
    SWString community_;
};

} // namespace VeltorFramework::SNMPSDK
