// The simple SNMP request interface.
#include "discovery/SSNMP.h"

#include "core/SLogger.h"
#include "net/SLocalInterface.h"
#include "net/SResolver.h"
#include "snmp/SSNMPDiscovery.h"
#include "snmp/SSNMPReactor.h"

#include <new>

namespace VeltorFramework::SNMPSDK {

using namespace SNMPSDK2;
using NetSDK::SEndpoint;
using NetSDK::SIPAddress;
using NetSDK::SLocalInterface;
using NetSDK::SNet::IPv4;
using NetSDK::SNet::IPv6;

bool SSNMPHost::addValue(const SWString& name, const SSNMPOidValue& value)
{
    return values_.emplace(std::wstring(name.c_str()), value).second;
}

bool SSNMPHost::getValue(const SWString& name, SSNMPOidValue& out) const
{
    auto it = values_.find(std::wstring(name.c_str()));
    if (it == values_.end())
        return false;
    out = it->second;
    return true;
}

namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_SNMP_SDK");
}

// Fills the value from a binding by its expected kind; false when the binding cannot give it.
bool fill(SSNMPOidValue& out, const SSNMPVarBindList::const_iterator& binding)
{
    const SSNMPValue& v = binding->second;
    switch (out.type) {
    case SSNMPOidDesc::String: {
        if (v.getType() != SSNMPValue::TypeOctetString && v.getType() != SSNMPValue::TypeBitString)
            return false;
        Common::SConstByteRange r = v.toByteRange();
        bool allFF = true;
        for (std::uint32_t i = 0; i < r.length; ++i)
            allFF = allFF && static_cast<const unsigned char*>(r.data)[i] == 0xFF;
        if (r.length == 0 || allFF)
            return false;
        out.strVal = binding.toDisplayString();
        out.byteVal.clear();
        out.intVal = 0;
        return true;
    }
    case SSNMPOidDesc::Bytes: {
        if (!v.isValid())
            return false;
        Common::SConstByteRange r = v.toByteRange();
        out.byteVal.assign(static_cast<const unsigned char*>(r.data), r.length);
        out.strVal.clear();
        out.intVal = 0;
        return true;
    }
    case SSNMPOidDesc::Integer:
        if (v.getType() != SSNMPValue::TypeInt32)
            return false;
        out.intVal = static_cast<std::int32_t>(v.toInt32());
        out.strVal.clear();
        out.byteVal.clear();
        return true;
    }
    return false;
}

// The callback of one session of a request.
class SSessionCallback final : public SSNMPCallback {
public:
    SSessionCallback(const std::vector<SSNMPOidDesc>* oids, ISSNMPFunctor* functor, bool* abort, bool broadcast,
                     const SIPAddress& local)
        : oids_(oids), functor_(functor), abort_(abort), broadcast_(broadcast), local_(local)
    {
    }

    bool onResult(SSNMPRes::E result, SSNMPSession* session, int, const SSNMPPDU& response) override
    {
        if (*abort_ || result == SSNMPRes::TIMEOUT)
            return true;
        if (result != SSNMPRes::SUCCESS) {
            log().print(L"SNMP SSessionCallback operation result: %ts", snmpResultName(result));
            return true;
        }
        SEndpoint sender;
        if (!response.getRemoteEndpoint(sender)) {
            log().print(L"SNMP SSessionCallback can't get pdu remote endpoint");
            return !broadcast_;
        }
        SWString localText = session->localEndpoint().toString();
        if (response.getErrorStatus() != 0) {
            log().print(L"SNMP SSessionCallback pdu from %ts to %ts: error status %d at index %d",
                        sender.toString().c_str(), localText.c_str(), response.getErrorStatus(),
                        response.getErrorIndex());
            return !broadcast_;
        }
        log().print(L"SNMP SSessionCallback pdu from %ts to %ts", sender.toString().c_str(), localText.c_str());
        SSNMPHost host(sender.getAddress().toString(true), local_.isAny() ? SWString() : local_.toString(true));
        const SSNMPVarBindList& list = response.getVarBindList();
        for (auto it = list.begin(); it != list.end(); ++it) {
            SWString name = it->first.toString();
            const SSNMPOidDesc* desc = nullptr;
            for (const SSNMPOidDesc& d : *oids_)
                if (d.getName() == name) {
                    desc = &d;
                    break;
                }
            SSNMPOidValue value;
            if (desc) {
                value = SSNMPOidValue(*desc);
            } else {
                value.name = name;
                switch (it->second.getType()) {
                case SSNMPValue::TypeInt32:
                    value.type = SSNMPOidDesc::Integer;
                    break;
                case SSNMPValue::TypeOctetString:
                    value.type = SSNMPOidDesc::String;
                    break;
                case SSNMPValue::TypeBitString:
                    value.type = SSNMPOidDesc::Bytes;
                    break;
                default:
                    log().print(L"SNMP SSessionCallback: unsupported value type '%ts' for oid '%ts'",
                                snmpValueTypeName(it->second.getType()), name.c_str());
                    value.type = SSNMPOidDesc::Bytes;
                    break;
                }
            }
            if (fill(value, it))
                host.addValue(name, value);
        }
        ++functor_->count;
        if ((*functor_)(host)) {
            log().print(L"SNMP SSessionCallback: abort by user");
            *abort_ = true;
            return true;
        }
        // A broadcast stays pending for every further answer; a device's request is answered.
        return !broadcast_;
    }

private:
    const std::vector<SSNMPOidDesc>* oids_;
    ISSNMPFunctor* functor_;
    bool* abort_;
    bool broadcast_;
    SIPAddress local_;
};

struct Prepared {
    SSharedPtr<SSNMPSession> session;
    SSharedPtr<SSessionCallback> callback;
};

bool PrepareFromDefaultInterfaceRequest(const SSNMPv1SessionSettings& settings, const SIPAddress& target,
                                        bool broadcast, const std::vector<SSNMPOidDesc>* oids, ISSNMPFunctor* functor,
                                        bool* abort, std::vector<Prepared>& records)
{
    SSharedPtr<SSNMPSession> s(new (std::nothrow) SSNMPSession());
    if (!s)
        return false;
    SSNMPRes::E r = s->open(settings, SEndpoint(target, 0), SIPAddress(IPv4), broadcast && target.family() == IPv4);
    if (r != SSNMPRes::SUCCESS) {
        log().print(L"PrepareFromDefaultInterfaceRequest: can't open session to %ts: %ts", target.toString(true).c_str(),
                    snmpResultName(r));
        return false;
    }
    SSharedPtr<SSessionCallback> cb(new (std::nothrow) SSessionCallback(oids, functor, abort, broadcast, SIPAddress(IPv4)));
    if (!cb)
        return false;
    records.push_back({s, cb});
    return true;
}

bool PrepareFromAllInterfacesRequest(const SSNMPv1SessionSettings& settings, const SIPAddress& target,
                                     const std::vector<SSNMPOidDesc>* oids, ISSNMPFunctor* functor, bool* abort,
                                     std::vector<Prepared>& records)
{
    std::vector<SLocalInterface> interfaces;
    NetSDK::SNetRes got = target.family() == IPv6 ? NetSDK::GetLocalInterfacesV6(interfaces)
                                                  : NetSDK::GetLocalInterfacesV4(interfaces);
    if (got != NetSDK::SUCCESS) {
        log().print(L"SSNMP PrepareFromAllInterfacesRequest: can't GetLocalInterfaces");
        return false;
    }
    for (const SLocalInterface& i : interfaces) {
        if (i.address.isLoopback() || (target.family() == IPv6 && !i.address.isLinkLocal()))
            continue;
        SIPAddress local = interfaceBindAddress(i);
        SSharedPtr<SSNMPSession> s(new (std::nothrow) SSNMPSession());
        if (!s)
            continue;
        SSNMPRes::E r = s->open(settings, SEndpoint(target, 0), local, target.family() == IPv4);
        if (r != SSNMPRes::SUCCESS) {
            log().print(L"SSNMP PrepareFromAllInterfacesRequest: can't open session to %ts on interface %ts: %ts",
                        target.toString(true).c_str(), local.toString(true).c_str(), snmpResultName(r));
            continue;
        }
        SIPAddress reported = i.address;
        if (target.family() == IPv6)
            for (const SLocalInterface& j : interfaces)
                if (j.interfaceIndex == i.interfaceIndex && !j.address.isLinkLocal() &&
                    j.address.family() == IPv6) {
                    reported = j.address;
                    break;
                }
        SSharedPtr<SSessionCallback> cb(new (std::nothrow) SSessionCallback(oids, functor, abort, true, reported));
        if (cb)
            records.push_back({s, cb});
    }
    return true;
}

} // namespace

bool SSNMP::requestAsync(bool broadcast, const wchar_t* address, int pduKind, const std::vector<SSNMPOidDesc>& oids,
                         ISSNMPFunctor& functor, unsigned timeout)
{
    SEndpoint resolved;
    if (NetSDK::SResolver().resolveFirst(address, resolved) != NetSDK::SUCCESS) {
        log().print(L"SSNMP::requestAsync: can't convert '%ts' to IP", address ? address : L"");
        return false;
    }
    SIPAddress target = resolved.getAddress();
    SSNMPv1SessionSettings settings;
    settings.timeout = static_cast<int>(timeout / 3);
    settings.retries = 2;
    settings.community = community_;

    bool abort = false;
    std::vector<Prepared> records;
    unsigned mode = broadcast ? interfaceMode_ : 2;
    if (mode == 1) {
        SIPAddress local;
        if (!SIPAddress::FromString(localAddress_.c_str(), local)) {
            log().print(L"SSNMP::requestAsync: can't parse address %ts, using default interface", localAddress_.c_str());
            mode = 2;
        } else {
            SSharedPtr<SSNMPSession> s(new (std::nothrow) SSNMPSession());
            SSNMPRes::E r = s ? s->open(settings, SEndpoint(target, 0), local, broadcast && target.family() == IPv4)
                              : SSNMPRes::UNKNOWN;
            if (r != SSNMPRes::SUCCESS) {
                log().print(L"SSNMP::requestAsync: can't open session to %ts with local address %ts: %ts",
                            target.toString(true).c_str(), localAddress_.c_str(), snmpResultName(r));
            } else {
                SSharedPtr<SSessionCallback> cb(new (std::nothrow)
                                                    SSessionCallback(&oids, &functor, &abort, broadcast, local));
                if (cb)
                    records.push_back({s, cb});
            }
        }
    }
    if (mode == 0) {
        PrepareFromDefaultInterfaceRequest(settings, target, true, &oids, &functor, &abort, records);
        if (!PrepareFromAllInterfacesRequest(settings, target, &oids, &functor, &abort, records))
            return false;
    } else if (mode == 2) {
        PrepareFromDefaultInterfaceRequest(settings, target, broadcast, &oids, &functor, &abort, records);
    }

    if (pduKind != 0 && pduKind != 1)
        return false;
    SSNMPPDU pdu(pduKind == 0 ? SSNMPPDU::GET : SSNMPPDU::GETNEXT);
    if (!pdu.hasPdu())
        return false;
    for (const SSNMPOidDesc& d : oids) {
        SSNMPOid oid;
        if (!SSNMPOid::FromString(d.getName(), oid)) {
            log().print(L"SSNMP::requestAsync: invalid oid %ts", d.getName().c_str());
            return false;
        }
        pdu.getVarBindList().push_back(oid, SSNMPValue::Null());
    }
    SSNMPReactor reactor;
    for (Prepared& p : records) {
        SSNMPRes::E r = p.session->sendAsync(pdu, p.callback.get());
        SWString remote = p.session->remote().getAddress().toString(true);
        SWString local = p.session->localEndpoint().toString();
        if (r != SSNMPRes::SUCCESS) {
            log().print(L"SSNMP::requestAsync: error sending PDU to %ts on %ts: %ts", remote.c_str(), local.c_str(),
                        snmpResultName(r));
            continue;
        }
        log().print(L"SSNMP::requestAsync: sending PDU to %ts on %ts", remote.c_str(), local.c_str());
        reactor.addSession(*p.session);
    }
    while (reactor.run(1000)) {
    }
    return functor.count != 0;
}

} // namespace VeltorFramework::SNMPSDK
