// SNMP discovery over broadcast and multicast sessions.
#include "snmp/SSNMPDiscovery.h"

#include "core/SLogger.h"

namespace VeltorFramework::SNMPSDK2 {

using NetSDK::SEndpoint;
using NetSDK::SIPAddress;
using NetSDK::SLocalInterface;
using NetSDK::SNet::Family;
using NetSDK::SNet::IPv4;
using NetSDK::SNet::IPv6;

namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_SNMP_SDK2");
}

SIPAddress allNodes()
{
    const std::uint8_t b[16] = {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return SIPAddress::fromIPv6Bytes(b, 0);
}

} // namespace

SIPAddress interfaceBindAddress(const SLocalInterface& record)
{
    SIPAddress a = record.address;
    if (a.family() == IPv6 && a.isLinkLocal() && a.getScopeId() == 0)
        a.setScopeId(record.interfaceIndex);
    return a;
}

bool SSNMPDiscovery::ReplyOrder::operator()(const SDiscoveryReply& a, const SDiscoveryReply& b) const
{
    bool byLinkLocal = a.deviceEndpoint.family() == IPv6 && b.deviceEndpoint.family() == IPv6 &&
                       !a.linkLocalEndpoint.getAddress().isAny() && !b.linkLocalEndpoint.getAddress().isAny();
    if (byLinkLocal)
        return a.linkLocalEndpoint.getAddress() < b.linkLocalEndpoint.getAddress();
    return a.deviceEndpoint.getAddress() < b.deviceEndpoint.getAddress();
}

SDiscoveryReply SSNMPDiscovery::makeReply(const SEndpoint& sender, const SIPAddress& local,
                                          const std::vector<SLocalInterface>& interfaces)
{
    SDiscoveryReply reply;
    reply.deviceEndpoint = sender;
    reply.linkLocalEndpoint = SEndpoint(SIPAddress(sender.family()), 0);
    reply.localAddress = local;
    SIPAddress from = sender.getAddress();
    if (sender.family() == IPv6 && from.isLinkLocal()) {
        reply.linkLocalEndpoint = sender;
        for (const SLocalInterface& i : interfaces) {
            if (i.address.family() == IPv6 && !i.address.isLinkLocal() && i.interfaceIndex == from.getScopeId()) {
                SIPAddress global = from;
                global.copyPrefix(i.address);
                global.setScopeId(0);
                reply.deviceEndpoint = SEndpoint(global, sender.getPort());
                break;
            }
        }
    }
    return reply;
}

bool SSNMPDiscovery::SDiscoveryCallback::onResult(SSNMPRes::E result, SSNMPSession* session, int,
                                                  const SSNMPPDU& response)
{
    if ((stop && *stop) || result == SSNMPRes::TIMEOUT)
        return true;
    SEndpoint sender;
    if (!response.getRemoteEndpoint(sender)) {
        log().print(L"SSNMPDiscovery::SDiscoveryCallback can't get pdu remote endpoint");
        if (result != SSNMPRes::SUCCESS)
            log().print(L"SSNMPDiscovery::SDiscoveryCallback operation result: %ts", snmpResultName(result));
        return false;
    }
    SEndpoint local = session->localEndpoint();
    log().print(L"SSNMPDiscovery::SDiscoveryCallback pdu from %ts to %ts", sender.toString().c_str(),
                local.toString().c_str());
    if (result != SSNMPRes::SUCCESS) {
        log().print(L"SSNMPDiscovery::SDiscoveryCallback operation result: %ts", snmpResultName(result));
        return false;
    }
    static const std::vector<SLocalInterface> none;
    SDiscoveryReply reply = makeReply(sender, local.getAddress(), interfaces ? *interfaces : none);
    if (replies && !replies->insert(reply).second)
        return false;
    if (functor && functor->onReply(reply, response)) {
        if (stop)
            *stop = true;
        log().print(L"SSNMPDiscovery::SDiscoveryCallback: stopping discovery");
        return true;
    }
    return false;
}

SSNMPRes::E SSNMPDiscovery::setProtocol(int protocol)
{
    if (open_)
        return SSNMPRes::MISUSE;
    protocol_ = protocol;
    return SSNMPRes::SUCCESS;
}

SSNMPRes::E SSNMPDiscovery::open(const SSNMPv1SessionSettings& settings, SDiscoveryInterfaceMode mode)
{
    return openInternal(settings, mode);
}

SSNMPRes::E SSNMPDiscovery::open(const SSNMPv2cSessionSettings& settings, SDiscoveryInterfaceMode mode)
{
    return openInternal(settings, mode);
}

bool SSNMPDiscovery::readInterfaces(Family family)
{
    NetSDK::SNetRes r = family == IPv6 ? NetSDK::GetLocalInterfacesV6(interfaces_)
                                       : NetSDK::GetLocalInterfacesV4(interfaces_);
    if (r != NetSDK::SUCCESS) {
        log().print(L"[ERROR] SSNMPDiscovery::openInternal error: can't GetLocalInterfaces");
        return false;
    }
    return true;
}

template <typename Settings>
SSNMPRes::E SSNMPDiscovery::addSession(const SIPAddress& remote, const Settings& settings, const SIPAddress& local)
{
    SSharedPtr<SSNMPSession> session(new (std::nothrow) SSNMPSession());
    if (!session)
        return SSNMPRes::UNKNOWN;
    SSNMPRes::E r = session->open(settings, SEndpoint(remote, 0), local, remote.family() == IPv4);
    if (r != SSNMPRes::SUCCESS) {
        log().print(L"[ERROR] SSNMPDiscovery::addSessions error: can't open session to %ts on interface %ts",
                    remote.toString(true).c_str(), local.toString(true).c_str());
        return r;
    }
    sessions_.push_back(session);
    return SSNMPRes::SUCCESS;
}

template <typename Settings>
SSNMPRes::E SSNMPDiscovery::addSessions(const SIPAddress& remote, const Settings& settings, Family family)
{
    SSNMPRes::E result = addSession(remote, settings, SIPAddress(family));
    for (const SLocalInterface& i : interfaces_) {
        const SIPAddress& a = i.address;
        if (a.isLoopback() || a.family() != family || (family == IPv6 && !a.isLinkLocal()))
            continue;
        SIPAddress local = interfaceBindAddress(i);
        SSharedPtr<SSNMPSession> session(new (std::nothrow) SSNMPSession());
        if (!session)
            continue;
        SSNMPRes::E r = session->open(settings, SEndpoint(remote, 0), local, family == IPv4);
        if (r != SSNMPRes::SUCCESS) {
            log().print(L"[ERROR] SSNMPDiscovery::addSessions error: can't open session to %ts on interface %ts: %ts",
                        remote.toString(true).c_str(), local.toString(true).c_str(), snmpResultName(r));
            continue;
        }
        sessions_.push_back(session);
        result = SSNMPRes::SUCCESS;
    }
    return result;
}

template <typename Settings>
SSNMPRes::E SSNMPDiscovery::openInternal(const Settings& settings, SDiscoveryInterfaceMode mode)
{
    if (open_)
        return SSNMPRes::MISUSE;
    interfaces_.clear();
    SSNMPRes::E result;
    if (mode == DiscoveryLocalAddress) {
        readInterfaces(localAddress_.family());
        SIPAddress remote = localAddress_.family() == IPv6 ? allNodes() : SIPAddress::broadcastIPv4();
        result = addSession(remote, settings, localAddress_);
    } else {
        if (protocol_ < 0 || protocol_ > 2)
            return SSNMPRes::UNKNOWN;
        if (protocol_ == 0 || protocol_ == 2) {
            if (readInterfaces(IPv4) && protocol_ == 2)
                readInterfaces(IPv6);
        } else {
            readInterfaces(IPv6);
        }
        SSNMPRes::E v4 = SSNMPRes::UNKNOWN, v6 = SSNMPRes::UNKNOWN;
        if (protocol_ == 0 || protocol_ == 2)
            v4 = mode == DefaultInterface ? addSession(SIPAddress::broadcastIPv4(), settings, SIPAddress(IPv4))
                                          : addSessions(SIPAddress::broadcastIPv4(), settings, IPv4);
        if (protocol_ == 1 || protocol_ == 2)
            v6 = mode == DefaultInterface ? addSession(allNodes(), settings, SIPAddress(IPv6))
                                          : addSessions(allNodes(), settings, IPv6);
        if (protocol_ == 0)
            result = v4;
        else if (protocol_ == 1)
            result = v6;
        else
            result = v4 == SSNMPRes::SUCCESS || v6 == SSNMPRes::SUCCESS ? SSNMPRes::SUCCESS : v4;
    }
    if (result != SSNMPRes::SUCCESS) {
        close();
        return result;
    }
    open_ = true;
    return SSNMPRes::SUCCESS;
}

SSNMPRes::E SSNMPDiscovery::sendAsync(const SSNMPPDU& request, SFunctor* functor)
{
    if (!open_)
        return SSNMPRes::MISUSE;
    sends_.emplace_back();
    SendRecord& send = sends_.back();
    send.callbacks.resize(sessions_.size());
    for (SDiscoveryCallback& c : send.callbacks) {
        c.functor = functor;
        c.stop = &send.stop;
        c.interfaces = &interfaces_;
        c.replies = &send.replies;
    }
    bool any = false;
    SSNMPRes::E last = SSNMPRes::UNKNOWN;
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        SSNMPSession& s = *sessions_[i];
        SSNMPRes::E r = s.sendAsync(request, &send.callbacks[i]);
        SWString remote = s.remote().getAddress().toString(true);
        SWString local = s.localEndpoint().toString();
        if (r != SSNMPRes::SUCCESS) {
            log().print(L"SSNMPDiscovery::sendAsync: error sending PDU to %ts on %ts: %ts", remote.c_str(), local.c_str(),
                        snmpResultName(r));
            last = r;
        } else {
            log().print(L"SSNMPDiscovery::sendAsync: sending PDU to %ts on %ts", remote.c_str(), local.c_str());
            any = true;
        }
    }
    if (any)
        return SSNMPRes::SUCCESS;
    sends_.pop_back();
    return last;
}

void SSNMPDiscovery::addToReactor(SSNMPReactor& reactor)
{
    if (!open_)
        return;
    for (const auto& s : sessions_)
        reactor.addSession(*s);
}

void SSNMPDiscovery::close()
{
    sessions_.clear();
    sends_.clear();
    interfaces_.clear();
    open_ = false;
}

} // namespace VeltorFramework::SNMPSDK2
