// Network device discovery.
#include "discovery/SNetDiscovery.h"

#include "core/SLogger.h"
#include "net/SResolver.h"
#include "snmp/SSNMPDiscovery.h"

#include <list>
#include <new>

namespace VeltorFramework::DiscoverySDK {

using namespace SNMPSDK2;
using Common::Net::SNetDeviceInfo;
using NetSDK::SEndpoint;
using NetSDK::SIPAddress;

namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_DISCOVERY_SDK");
}

constexpr unsigned kMaxQueries = 10;

// Copies the found device into the caller's description and stops.
class AssigningNetSearchFunctor final : public ISNetSearchFunctor {
public:
    explicit AssigningNetSearchFunctor(SNetDeviceInfo* target) : target_(target) {}
    bool operator()(SNetDeviceInfo& info) override
    {
        *target_ = info;
        return true;
    }

private:
    SNetDeviceInfo* target_;
};

// The callback of one device query (and of the query of findDeviceByIP).
class SessionCallback final : public SSNMPCallback {
public:
    SessionCallback(ISNetSearchFunctor* functor, bool* stop, unsigned filter, unsigned flags,
                    const SNetDeviceInfo& base, bool printerCheck)
        : functor_(functor), stop_(stop), filler_(filter, flags, base, printerCheck)
    {
    }

    SNetDeviceInfoFiller& filler() { return filler_; }
    bool done() const { return done_; }
    // Calls the functor when the query is over and the device passes; sets the done flag.
    void finishIfIdle()
    {
        if (!filler_.isIdle())
            return;
        SNetDeviceInfo info;
        if (filler_.getDeviceInfo(info) && (*functor_)(info))
            *stop_ = true;
        done_ = true;
    }

    bool onResult(SSNMPRes::E result, SSNMPSession* session, int requestId, const SSNMPPDU& response) override
    {
        if (*stop_) {
            done_ = true;
            return true;
        }
        if (result != SSNMPRes::SUCCESS) {
            filler_.fail(requestId);
        } else {
            std::vector<SSNMPPDU> next;
            filler_.processResponse(response, next);
            for (const SSNMPPDU& p : next) {
                SSNMPRes::E r = session->sendAsync(p, this);
                if (r != SSNMPRes::SUCCESS) {
                    log().print(L"DiscoverySDK SessionCallback: unable to send PDU to %ts: %ts",
                                session->remote().toString().c_str(), snmpResultName(r));
                    filler_.fail(p.getRequestId());
                }
            }
        }
        finishIfIdle();
        return true;
    }

private:
    ISNetSearchFunctor* functor_;
    bool* stop_;
    SNetDeviceInfoFiller filler_;
    bool done_ = false;
};

template <typename Settings>
class DiscoveryFunctor final : public SSNMPDiscovery::SFunctor {
public:
    DiscoveryFunctor(const Settings& settings, unsigned filter, unsigned flags, SSNMPReactor& reactor,
                     ISNetSearchFunctor& functor)
        : filter_(filter), flags_(flags), settings_(settings), reactor_(reactor), functor_(&functor)
    {
    }
    ~DiscoveryFunctor() override
    {
        queries_.clear();
        waiting_.clear();
    }

    unsigned baseline = 0;
    bool stop = false;

    bool onReply(const SDiscoveryReply& reply, const SSNMPPDU& response) override
    {
        if (baseline >= reactor_.maxSessions()) {
            log().print(L"DiscoverySDK DiscoveryFunctor: Too many sessions on the reactor !!!");
            return true;
        }
        if (stop)
            return true;
        const SSNMPVarBindList& list = response.getVarBindList();
        auto first = list.begin();
        if (response.getErrorStatus() != 0 || first == list.end() || !first->first.startsWith(printerMibOid()) ||
            first->second.isException()) {
            log().print(L"DiscoverySDK DiscoveryFunctor: not a printer");
            return false;
        }
        unsigned count = reactor_.sessionCount();
        if (count >= baseline && count - baseline < kMaxQueries)
            return startQuery(reply);
        waiting_.push_back(reply);
        return false;
    }

    // Ends the finished queries and starts waiting devices while there is room.
    void pump()
    {
        for (auto it = queries_.begin(); it != queries_.end();) {
            if (it->callback->done()) {
                reactor_.removeSession(*it->session);
                it = queries_.erase(it);
            } else {
                ++it;
            }
        }
        while (!waiting_.empty()) {
            unsigned count = reactor_.sessionCount();
            if (count < baseline || count - baseline >= kMaxQueries)
                break;
            SDiscoveryReply next = waiting_.front();
            waiting_.pop_front();
            startQuery(next);
        }
    }

    bool hasWaiting() const { return !waiting_.empty(); }

private:
    struct Query {
        SSharedPtr<SSNMPSession> session;
        SSharedPtr<SessionCallback> callback;
    };

    bool startQuery(const SDiscoveryReply& reply)
    {
        if (stop)
            return true;
        SNetDeviceInfo info;
        if (!reply.deviceEndpoint.getAddress().isAny())
            info.setIpAddress(reply.deviceEndpoint.getAddress().toString(true).c_str());
        if (!reply.linkLocalEndpoint.getAddress().isAny())
            info.setLinkLocalAddress(reply.linkLocalEndpoint.getAddress().toString(true).c_str());
        if (!reply.localAddress.isAny())
            info.setLocalAddress(reply.localAddress.toString(true).c_str());
        Query q;
        q.session.reset(new (std::nothrow) SSNMPSession());
        q.callback.reset(new (std::nothrow) SessionCallback(functor_, &stop, filter_, flags_, info, false));
        if (!q.session || !q.callback)
            return false;
        // The device is asked where it answered from: a link-local sender there, not at the
        // global address derived for it, which it may not have.
        const SEndpoint& target =
            reply.linkLocalEndpoint.getAddress().isAny() ? reply.deviceEndpoint : reply.linkLocalEndpoint;
        SSNMPRes::E r = q.session->open(settings_, target, SIPAddress(NetSDK::SNet::IPv4), false);
        if (r != SSNMPRes::SUCCESS) {
            log().print(L"DiscoverySDK DiscoveryFunctor: unable to open session to %ts: %ts",
                        target.toString().c_str(), snmpResultName(r));
            return false;
        }
        std::vector<SSNMPPDU> pdus;
        q.callback->filler().buildRequests(pdus);
        bool anyFailed = false;
        for (const SSNMPPDU& p : pdus) {
            SSNMPRes::E s = q.session->sendAsync(p, q.callback.get());
            if (s != SSNMPRes::SUCCESS) {
                log().print(L"DiscoverySDK DiscoveryFunctor: unable to send PDU to %ts: %ts",
                            target.toString().c_str(), snmpResultName(s));
                q.callback->filler().fail(p.getRequestId());
                anyFailed = true;
            }
        }
        if (q.callback->filler().isIdle()) {
            if (!anyFailed && (*functor_)(info))
                stop = true;
            return false;
        }
        reactor_.addSession(*q.session);
        queries_.push_back(q);
        return false;
    }

    unsigned filter_;
    unsigned flags_;
    Settings settings_;
    SSNMPReactor& reactor_;
    ISNetSearchFunctor* functor_;
    std::list<SDiscoveryReply> waiting_;
    std::list<Query> queries_;
};

template <typename Settings>
Settings sessionSettings(unsigned timeout, const SWString& community)
{
    Settings s;
    s.timeout = static_cast<int>(timeout / 3);
    s.retries = 2;
    s.community = community;
    return s;
}

} // namespace

template <typename Settings>
bool SNetDiscovery::findDevicesInternal(ISNetSearchFunctor& functor, unsigned long infoFlags, unsigned timeout)
{
    SSNMPReactor reactor;
    Settings settings = sessionSettings<Settings>(timeout, community_);
    DiscoveryFunctor<Settings> discoveryFunctor(settings, deviceFilter_, static_cast<unsigned>(infoFlags), reactor,
                                                functor);
    SSNMPDiscovery discovery;
    int protocol = protocol_ == ProtocolIPv4 ? 0 : protocol_ == ProtocolIPv6 ? 1 : 2;
    SSNMPRes::E r = discovery.setProtocol(protocol);
    if (r != SSNMPRes::SUCCESS) {
        log().print(L"SNetDiscovery::findDevicesInternal: cannot set discovery protocol: %ts", snmpResultName(r));
        return false;
    }
    r = discovery.open(settings, AllInterfaces);
    if (r != SSNMPRes::SUCCESS) {
        log().print(L"SNetDiscovery::findDevicesInternal: cannot start discovery: %ts", snmpResultName(r));
        return false;
    }
    SSNMPPDU pdu(SSNMPPDU::GETNEXT);
    pdu.getVarBindList().push_back(printerMibOid(), SSNMPValue::Null());
    r = discovery.sendAsync(pdu, &discoveryFunctor);
    if (r != SSNMPRes::SUCCESS) {
        log().print(L"SNetDiscovery::findDevicesInternal: cannot send PDU: %ts", snmpResultName(r));
        return false;
    }
    discovery.addToReactor(reactor);
    discoveryFunctor.baseline = reactor.sessionCount();
    for (;;) {
        bool pending = reactor.run(250);
        if (!pending && (discoveryFunctor.stop || !discoveryFunctor.hasWaiting()))
            break;
        discoveryFunctor.pump();
    }
    bool stopped = discoveryFunctor.stop;
    return stopped;
}

bool SNetDiscovery::findDevices(ISNetSearchFunctor& functor, unsigned long infoFlags)
{
    if (snmpVersion_ == 0)
        return findDevicesInternal<SSNMPv1SessionSettings>(functor, infoFlags, timeout_);
    if (snmpVersion_ == 1)
        return findDevicesInternal<SSNMPv2cSessionSettings>(functor, infoFlags, timeout_);
    return false;
}

template <typename Settings>
bool SNetDiscovery::findDeviceByIPInternal(const wchar_t* address, SNetDeviceInfo& info, unsigned long infoFlags)
{
    SEndpoint resolved;
    if (NetSDK::SResolver().resolveFirst(address, resolved) != NetSDK::SUCCESS) {
        Logger::getLogModule(L"VF_SNMP_SDK")
            .print(L"SNetDiscovery::findDeviceByIP: can't convert '%ts' to IP address", address ? address : L"");
        return false;
    }
    SIPAddress target = resolved.getAddress();
    SWString targetText = target.toString(true);
    Settings settings = sessionSettings<Settings>(timeout_, community_);
    SSNMPSession session;
    SSNMPRes::E r = session.open(settings, SEndpoint(target, 0), SIPAddress(NetSDK::SNet::IPv4), false);
    if (r != SSNMPRes::SUCCESS) {
        log().print(L"SNetDiscovery::findDeviceByIP: cannot open session to %ts: %ts", targetText.c_str(),
                    snmpResultName(r));
        return false;
    }
    info.setIpAddress(targetText.c_str());
    if (target.family() == NetSDK::SNet::IPv6 && target.isLinkLocal())
        info.setLinkLocalAddress(targetText.c_str());
    AssigningNetSearchFunctor assign(&info);
    bool result = false;
    SessionCallback callback(&assign, &result, deviceFilter_, static_cast<unsigned>(infoFlags), info, true);
    std::vector<SSNMPPDU> pdus;
    callback.filler().buildRequests(pdus);
    for (const SSNMPPDU& p : pdus) {
        r = session.sendAsync(p, &callback);
        if (r != SSNMPRes::SUCCESS) {
            log().print(L"SNetDiscovery::findDeviceByIP: cannot send PDU to %ts: %ts", targetText.c_str(),
                        snmpResultName(r));
            return false;
        }
    }
    if (callback.filler().isIdle())
        return false;
    {
        SSNMPReactor reactor;
        reactor.addSession(session);
        while (reactor.run(timeout_)) {
        }
    }
    return result;
}

bool SNetDiscovery::findDeviceByIP(const wchar_t* address, SNetDeviceInfo& info, unsigned long infoFlags)
{
    if (snmpVersion_ == 0)
        return findDeviceByIPInternal<SSNMPv1SessionSettings>(address, info, infoFlags);
    if (snmpVersion_ == 1)
        return findDeviceByIPInternal<SSNMPv2cSessionSettings>(address, info, infoFlags);
    return false;
}

} // namespace VeltorFramework::DiscoverySDK
