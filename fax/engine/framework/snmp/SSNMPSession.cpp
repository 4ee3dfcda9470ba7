// SNMP sessions over Net-SNMP's single-session interface.
#include "snmp/SSNMPSession.h"

#include "core/SLogger.h"
#include "net/SSocket.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstring>
#include <string>

namespace VeltorFramework::SNMPSDK2 {

using NetSDK::SEndpoint;
using NetSDK::SIPAddress;
using NetSDK::SNet::IPv4;
using NetSDK::SNet::IPv6;

namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_SNMP_SDK2");
}

// The one function the library calls for every request: answers, reports and time-outs become
// calls of the request's callback, the library lock left around them.
int sessionCallback(int operation, netsnmp_session* sp, int requestId, netsnmp_pdu* pdu, void* magic)
{
    auto* self = static_cast<SSNMPSession*>(sp ? sp->myvoid : nullptr);
    auto* callback = static_cast<SSNMPCallback*>(magic);
    if (!self || !self->isOpen() || !callback)
        return 1;
    SCriticalSection& lock = snmpLibraryLock();
    SSNMPRes::E result;
    SSNMPPDU view;
    if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE) {
        if (!pdu)
            return 1;
        if (pdu->command == SNMP_MSG_REPORT) {
            int e = snmpv3_get_report_type(pdu);
            lock.leave();
            log().print(L"[ERROR] SSNMPSession::SessionCallback error: %d, '%s'", e, snmpErrorText(e));
            result = toSNMPResult(e);
        } else if (pdu->command == SNMP_MSG_RESPONSE) {
            lock.leave();
            log().print(L"[SUCCESS] SSNMPSession::SessionCallback: response %d received", requestId);
            result = SSNMPRes::SUCCESS;
        } else {
            const char* type = snmp_pdu_type(pdu->command);
            log().print(L"[ERROR] SSNMPSession::SessionCallback error: expected RESPONSE-PDU but got %s-PDU",
                        type ? type : "?");
            lock.leave();
            result = SSNMPRes::PROTOCOL_ERROR;
        }
        view.wrapReceived(pdu);
    } else if (operation == NETSNMP_CALLBACK_OP_TIMED_OUT) {
        lock.leave();
        log().print(L"[ERROR] SSNMPSession::SessionCallback error: request %d timed out", requestId);
        result = SSNMPRes::TIMEOUT;
    } else {
        return 1;
    }
    bool done = callback->onResult(result, self, requestId, view);
    view.release();
    lock.enter();
    return done ? 1 : 0;
}

} // namespace

SAString SSNMPSession::peerName(const SEndpoint& remote)
{
    std::wstring text = remote.family() == IPv6 ? L"udp6:" : L"udp:";
    text += remote.toString().c_str();
    std::string narrow;
    for (wchar_t c : text)
        narrow.push_back(static_cast<char>(c));
    SAString out;
    out.assign(narrow.c_str(), narrow.size());
    return out;
}

bool SSNMPSession::openIsConsistent(const SEndpoint& remote, const SIPAddress& local, bool broadcast)
{
    if (remote.family() == IPv4) {
        if (local.family() != IPv4) {
            log().print(L"[ERROR] SSNMPSession::openIsConsistent: local address must be of IPv4 type for IPv4 type "
                        L"remote endpoint");
            return false;
        }
        return true;
    }
    if (broadcast) {
        log().print(L"[ERROR] SSNMPSession::openIsConsistent: IPv6 doesn't support broadcast");
        return false;
    }
    if (local.family() != IPv6 && !local.isAny()) {
        log().print(L"[ERROR] SSNMPSession::openIsConsistent: local address must be of IPv6 type for IPv6 type "
                    L"remote endpoint");
        return false;
    }
    return true;
}

SSNMPRes::E SSNMPSession::open(const SSNMPv1SessionSettings& settings, const SEndpoint& remote,
                               const SIPAddress& local, bool broadcast)
{
    return openInternal(SNMP_VERSION_1, settings, remote, local, broadcast);
}

SSNMPRes::E SSNMPSession::open(const SSNMPv2cSessionSettings& settings, const SEndpoint& remote,
                               const SIPAddress& local, bool broadcast)
{
    return openInternal(SNMP_VERSION_2c, settings, remote, local, broadcast);
}

SSNMPRes::E SSNMPSession::openInternal(long version, const SSNMPSessionSettings& settings, const SEndpoint& remote,
                                       const SIPAddress& local, bool broadcast)
{
    if (handle_)
        return SSNMPRes::MISUSE;
    if (settings.community.empty() || !openIsConsistent(remote, local, broadcast))
        return SSNMPRes::MISUSE;
    netsnmp_session session;
    {
        SSNMPLibraryLock hold;
        snmp_sess_init(&session);
    }
    session.version = version;
    session.timeout = static_cast<long>(settings.timeout) * 1000;
    session.retries = settings.retries;
    session.myvoid = this;
    SAString community;
    if (!settings.community.toNarrow(community) || community.empty())
        return SSNMPRes::MISUSE;
    session.community = reinterpret_cast<u_char*>(community.data());
    session.community_len = community.length();
    SAString peer = peerName(remote);
    session.peername = peer.data();
    // The library binds its socket when it opens the session (an IPv6 one too), so the local
    // address goes to it as the session's local name.
    SAString localName;
    if (!local.isAny()) {
        SWString text = local.toString(true);
        std::string narrow;
        for (const wchar_t* c = text.c_str(); *c; ++c)
            narrow.push_back(static_cast<char>(*c));
        localName.assign(narrow.c_str(), narrow.size());
        session.localname = localName.data();
    }
    if (broadcast)
        session.flags |= SNMP_FLAGS_UDP_BROADCAST;

    void* opened = nullptr;
    int error = 0;
    {
        SSNMPLibraryLock hold;
        std::string clientAddress;
        bool hadClientAddress = false;
        if (const char* kept = netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CLIENT_ADDR)) {
            clientAddress = kept;
            hadClientAddress = true;
            netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CLIENT_ADDR, nullptr);
        }
        opened = snmp_sess_open(&session);
        if (!opened)
            snmp_error(&session, nullptr, &error, nullptr);
        if (hadClientAddress)
            netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CLIENT_ADDR, clientAddress.c_str());
    }
    if (!opened) {
        log().print(L"[ERROR] SessionOpen error: %d, '%s'", error, snmpErrorText(error));
        return toSNMPResult(error);
    }
    handle_ = opened;
    remote_ = remote;
    broadcast_ = broadcast;
    if (!local.isAny() && local.family() == IPv6) {
        // SessionBind: the socket must hold the local address asked for.
        SEndpoint bound = localEndpoint();
        if (!(bound.getAddress() == local)) {
            log().print(L"[ERROR] SessionBind error: '%ts'", NetSDK::netResName(NetSDK::ADDRESS_ERROR));
            close();
            return SSNMPRes::ADDRESS_ERROR;
        }
    }
    return SSNMPRes::SUCCESS;
}

int SSNMPSession::socketHandle() const
{
    if (!handle_)
        return -1;
    SSNMPLibraryLock hold;
    netsnmp_transport* t = snmp_sess_transport(handle_);
    return t ? t->sock : -1;
}

SSNMPRes::E SSNMPSession::sendAsync(const SSNMPPDU& request, SSNMPCallback* callback)
{
    if (!handle_ || !request.hasPdu())
        return SSNMPRes::MISUSE;
    if (!request.isRequest()) {
        log().print(L"[ERROR] SSNMPSession::sendAsync: PDU passed is not a request-PDU");
        return SSNMPRes::MISUSE;
    }
    int error = 0;
    {
        SSNMPLibraryLock hold;
        netsnmp_pdu* copy = snmp_clone_pdu(request.raw());
        if (!copy)
            return SSNMPRes::UNKNOWN;
        if (snmp_sess_async_send(handle_, copy, sessionCallback, callback))
            return SSNMPRes::SUCCESS;
        snmp_sess_error(handle_, nullptr, &error, nullptr);
        snmp_free_pdu(copy);
    }
    log().print(L"[ERROR] SSNMPSession::sendAsync error: %d, '%s'", error, snmpErrorText(error));
    return toSNMPResult(error);
}

SEndpoint SSNMPSession::localEndpoint() const
{
    SEndpoint none(SIPAddress(remote_.family()), 0);
    if (!handle_)
        return none;
    SSNMPLibraryLock hold;
    int fd = socketHandle();
    if (fd < 0)
        return none;
    NetSDK::SDatagramSocket socket;
    socket.attach(fd);
    SEndpoint out;
    NetSDK::SNetRes r = socket.getLocalEndpoint(out);
    socket.detach();
    return r == NetSDK::SUCCESS ? out : none;
}

void SSNMPSession::close()
{
    if (!handle_)
        return;
    void* h = handle_;
    {
        SSNMPLibraryLock hold;
        // Requests still pending end without their callbacks: they may be gone with their owner.
        handle_ = nullptr;
        snmp_sess_close(h);
    }
    remote_ = SEndpoint();
    broadcast_ = false;
}

} // namespace VeltorFramework::SNMPSDK2
