#include "deviceio/SSNMPSession.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "plat/hex.h"
#include "plat/text.h"
#include "snmp/Codec.h"
#include "snmp/IPAddress.h"
#include "snmp/Integer.h"
#include "snmp/OID.h"
#include "snmp/OctetString.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/Target.h"
#include "snmp/Unsigned32.h"

namespace VeltorFramework::SNMPSDK2 {

namespace {

// The bytes of an octet string as the library received them (its hex text of every byte).
std::vector<std::uint8_t> octetBytes(const snmp::OctetString& s)
{
    const char* hex = s.toHexString();
    if (!hex)
        return {};
    std::string bytes;
    plat::hexDecode(hex, bytes, {.ignoreLoneTail = true});
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The framework value of a decoded library value.
SSNMPValue toValue(const snmp::SNMPDataType* v)
{
    if (!v)
        return SSNMPValue();
    switch (v->getDataType()) {
    case snmp::SNMP_DT_INTEGER:
        return SSNMPValue::FromInt32(static_cast<const snmp::Integer*>(v)->getValue());
    case snmp::SNMP_DT_OCTETSTRING: {
        std::vector<std::uint8_t> b = octetBytes(*static_cast<const snmp::OctetString*>(v));
        return SSNMPValue::FromOctetString(b.data(), b.size());
    }
    case snmp::SNMP_DT_NULL:
        return SSNMPValue::Null();
    case snmp::SNMP_DT_OID: {
        SSNMPOid oid;
        SSNMPOid::FromString(plat::fromUtf8(v->toString()), oid);
        return SSNMPValue::FromOid(oid);
    }
    case snmp::SNMP_DT_IPADDRESS: {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (std::sscanf(v->toString(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4)
            return SSNMPValue();
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                       static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)};
        return SSNMPValue::FromIPv4(bytes);
    }
    case snmp::SNMP_DT_COUNTER:
        return SSNMPValue::FromUnsigned(SSNMPValue::kCounter32,
                                        static_cast<const snmp::Unsigned32*>(v)->getValue());
    case snmp::SNMP_DT_GAUGE:
        return SSNMPValue::FromUnsigned(SSNMPValue::kUInt32,
                                        static_cast<const snmp::Unsigned32*>(v)->getValue());
    case snmp::SNMP_DT_TIMETICKS:
        return SSNMPValue::FromUnsigned(SSNMPValue::kTimeTicks,
                                        static_cast<const snmp::Unsigned32*>(v)->getValue());
    default:
        return SSNMPValue();
    }
}

// Milliseconds left until a deadline, 0 when it has passed.
int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

// Closes the socket.
SSNMPSession::~SSNMPSession()
{
    close();
}

// Opens a UDP socket bound to the local address and connected to the agent.
int SSNMPSession::open(const SSNMPv1SessionSettings& settings, const NetSDK::SEndpoint& agent,
                       const NetSDK::SIPAddress& local, bool unused)
{
    (void)unused;
    close();
    const NetSDK::SIPAddress& remote = agent.address();
    if (remote.family() == 0 || (local.family() != 0 && local.family() != remote.family()))
        return kBadArgument;
    sockaddr_storage to{};
    socklen_t toLength = 0;
    remote.toSockaddr(agent.port() == 0 ? kSnmpPort : agent.port(), to, toLength);

    int fd = ::socket(remote.family(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kSocketFailed;
    if (local.family() != 0) {
        sockaddr_storage from{};
        socklen_t fromLength = 0;
        local.toSockaddr(0, from, fromLength);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), fromLength) != 0) {
            ::close(fd);
            return kBindFailed;
        }
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), toLength) != 0) {
        ::close(fd);
        return kConnectFailed;
    }
    fd_ = fd;
    settings_.emplace(settings);
    return kOk;
}

// Sends the request and waits for the agent's response.
int SSNMPSession::sendSync(const SSNMPPDU& request, SSNMPPDU& response)
{
    if (fd_ < 0 || !settings_)
        return kNotOpen;
    snmp::EnumPDUType type;
    if (request.getType() == SSNMPPDU::kGet)
        type = snmp::SNMP_PDU_GET;
    else if (request.getType() == SSNMPPDU::kGetNext)
        type = snmp::SNMP_PDU_GETNEXT;
    else
        return kBadArgument;
    if (request.getVarBindList().empty())
        return kBadArgument;

    snmp::ReqRespPDU pdu;
    for (const SSNMPVarBind& b : request.getVarBindList()) {
        const std::string text = plat::toUtf8(b.oid.toString());
        if (!snmp::OID::isValidText(text.c_str()) || b.oid.arcs().size() < 2)
            return kEncodeFailed;
        pdu.addVarBind(snmp::VarBind{snmp::OID(text.c_str())});
    }
    snmp::Target target;
    if (target.setReadCommunity(plat::toUtf8(settings_->community()).c_str()) != 0)
        return kEncodeFailed;
    std::vector<char> packet(snmp::Codec::maxUnicastRequest);
    const int length =
        snmp::Codec::encodeRequest(pdu, target, type, packet.data(), static_cast<int>(packet.size()));
    if (length <= 0)
        return kEncodeFailed;

    std::vector<char> reply(65536);
    const std::uint32_t tries = settings_->retries() + 1;
    for (std::uint32_t attempt = 0; attempt < tries; ++attempt) {
        if (::send(fd_, packet.data(), static_cast<std::size_t>(length), 0) != length)
            return kSendFailed;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_->timeoutMs());
        for (;;) {
            const int wait = remainingMs(deadline);
            if (wait == 0)
                break;
            pollfd p{fd_, POLLIN, 0};
            int ready = ::poll(&p, 1, wait);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            ssize_t n = ::recv(fd_, reply.data(), reply.size(), 0);
            if (n < 0 && errno == ECONNREFUSED)
                break; // nothing listens at the agent's port: no answer comes to this try
            if (n <= 0)
                continue; // an empty datagram
            snmp::ReqRespPDU answer = pdu;
            const int rc = snmp::Codec::decodePacket(reply.data(), static_cast<int>(n), answer);
            const bool isResponse = answer.getPDUType() == snmp::SNMP_PDU_RESPONSE;
            if (!isResponse)
                continue; // not an SNMP response: not for us
            if (rc != 0 && answer.getErrorStatus() == 0)
                return kBadReply;
            SSNMPPDU out(SSNMPPDU::kResponse);
            out.setError(answer.getErrorStatus(), answer.getErrorIndex());
            for (int i = 0; i < answer.getVarBindCount(); ++i) {
                const snmp::VarBind& b = answer.getVarBind(static_cast<unsigned>(i));
                SSNMPOid oid;
                SSNMPOid::FromString(plat::fromUtf8(b.getOID().getValue()), oid);
                out.getVarBindList().append(oid, toValue(b.getValue()));
            }
            response = std::move(out);
            return kOk;
        }
    }
    return kTimeout;
}

// Closes the socket.
void SSNMPSession::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    settings_.reset();
}

} // namespace VeltorFramework::SNMPSDK2
