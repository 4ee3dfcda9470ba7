// Broadcast discovery, printer detection and the transport probe of the manager.
#include "snmp/SNMPManager.h"

#include "snmp/Codec.h"
#include "snmp/CommIterator.h"
#include "snmp/IPXAddress.h"
#include "snmp/IPv6Address.h"
#include "snmp/Integer.h"
#include "snmp/OctetString.h"
#include "snmp/PhysAddress.h"

#include "ReplyQueue.h"
#include "Trace.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

using snmp::detail::ReplyQueue;
using snmp::detail::trace;

namespace snmp {

namespace {

constexpr const char* hrDevicePrinter = "1.3.6.1.2.1.25.3.1.5";
constexpr const char* detectedDeviceId = "1.3.6.1.4.1.11.2.3.9.1";
// The longest a broadcast receives, however many replies keep coming.
constexpr auto broadcastLimit = std::chrono::seconds(30);

// Compares two dotted identifiers component by component, as numbers: below, equal to or above 0.
int compareOids(const char* a, const char* b)
{
    while (*a && *b) {
        char* endA = nullptr;
        char* endB = nullptr;
        const unsigned long x = std::strtoul(a, &endA, 10);
        const unsigned long y = std::strtoul(b, &endB, 10);
        if (x != y)
            return x < y ? -1 : 1;
        if (endA == a || endB == b)
            return std::strcmp(a, b);
        a = *endA == '.' ? endA + 1 : endA;
        b = *endB == '.' ? endB + 1 : endB;
    }
    return (*a ? 1 : 0) - (*b ? 1 : 0);
}

// True when a decoded reply answers the request: its request id, and for a get or a set the
// identifiers asked in their order, for a get-next identifiers each past the one asked.
bool answers(const ReqRespPDU& request, const ReqRespPDU& reply, EnumPDUType type)
{
    if (reply.getRequestId() != request.getRequestId() ||
        reply.getVarBindCount() != request.getVarBindCount())
        return false;
    for (unsigned i = 0; i < static_cast<unsigned>(request.getVarBindCount()); ++i) {
        const int order =
            compareOids(reply.getVarBind(i).getOID().getValue(), request.getVarBind(i).getOID().getValue());
        if (type == SNMP_PDU_GETNEXT ? order <= 0 : order != 0)
            return false;
    }
    return true;
}

// Receives the replies to a request datagram that went out on the transport and hands each accepted
// one, once per sender and datagram, to onReply (which returns false to stop). A reply must carry the
// request's community and answer its PDU. Datagrams are read ahead by a thread of their own; the
// wait ends when quiet has passed since the last accepted reply, and receiving stops at the
// broadcast limit.
void collectReplies(CommInterface& transport, const ReqRespPDU& request, EnumPDUType type,
                    const char* datagram, int datagramLength, std::chrono::milliseconds quiet,
                    const std::function<bool(ReqRespPDU&, const std::string&)>& onReply)
{
    std::string community, theirs;
    Codec::readCommunity(datagram, datagramLength, community);
    const auto start = ReplyQueue::Clock::now();
    const auto limit = start + broadcastLimit;
    auto quietEnds = start + quiet;
    std::unordered_set<std::string> seen;
    ReplyQueue queue(transport, limit);
    ReplyQueue::Datagram d;
    std::string key;
    while (queue.next(d, std::min(quietEnds, limit))) {
        key.assign(d.sender).push_back('\0');
        key.append(d.data.data(), d.data.size());
        if (seen.count(key))
            continue;
        if (!Codec::readCommunity(d.data.data(), static_cast<int>(d.data.size()), theirs) ||
            theirs != community) {
            trace("broadcast: dropped %d bytes from %s: another community\n", static_cast<int>(d.data.size()),
                  d.sender.c_str());
            continue;
        }
        ReqRespPDU reply(request);
        if (Codec::decodePacket(d.data.data(), static_cast<int>(d.data.size()), reply) != 0 ||
            !answers(request, reply, type)) {
            trace("broadcast: dropped %d bytes from %s: not a reply to the request\n",
                  static_cast<int>(d.data.size()), d.sender.c_str());
            continue;
        }
        seen.insert(key);
        quietEnds = d.at + quiet;
        if (!onReply(reply, d.sender))
            break;
    }
}

// The quiet time that ends a broadcast's wait: what a receive with the target's retries would wait.
std::chrono::milliseconds quietTime(const Target& target)
{
    return std::chrono::milliseconds(1000LL * std::max(0, target.getTimeout()) *
                                     (std::max(0, target.getRetryCount()) + 1));
}

// The transport bit of a transport's protocol.
unsigned long transportBit(const CommInterface& t)
{
    switch (t.getProtocol()) {
    case 1:
        return SNMP_TRANSPORT_DLC;
    case 2:
        return SNMP_TRANSPORT_IP;
    case 3:
        return SNMP_TRANSPORT_IPX;
    default:
        return 0;
    }
}

// The sender object for a reply received on the transport.
std::unique_ptr<NetworkAddress> senderAddress(const CommInterface& t, const char* text)
{
    switch (t.getProtocol()) {
    case 1:
        return std::make_unique<PhysAddress>(text);
    case 3:
        return std::make_unique<IPXAddress>(text);
    default:
        if (Target::isValidIPv4Address(text))
            return std::make_unique<IPAddress>(text);
        return std::make_unique<IPv6Address>(text);
    }
}

} // namespace

// Sends a GetRequest on all transports.
int SNMPManager::broadcast(ReqRespPDU& pdu, const char* community, ReplyCallback onReply,
                           StatusCallback onStatus)
{
    return broadcast(pdu, community, onReply, onStatus, SNMP_PDU_GET, 0);
}

// Sends a GetRequest on the transports of the bit set.
int SNMPManager::broadcast(ReqRespPDU& pdu, const char* community, unsigned long transports,
                           ReplyCallback onReply, StatusCallback onStatus)
{
    return broadcast(pdu, community, onReply, onStatus, SNMP_PDU_GET, transports);
}

// Sends a request of the type on the transports of the bit set.
int SNMPManager::broadcast(ReqRespPDU& pdu, const char* community, ReplyCallback onReply,
                           StatusCallback onStatus, EnumPDUType type, unsigned long transports)
{
    BCastOptions o;
    o.community = community;
    o.transports = transports;
    o.onReply = std::move(onReply);
    o.onStatus = std::move(onStatus);
    return operateBroadcast(pdu, o, type);
}

// Broadcasts the request on the first transport that can, hands every accepted reply to the callback
// and returns when no reply comes within the timeout.
int SNMPManager::operateBroadcast(ReqRespPDU& pdu, const BCastOptions& options, EnumPDUType type)
{
    if (!options.community || !options.onReply)
        return SNMP_BCAST_INVALID_PARAMS;
    if (type != SNMP_PDU_GET && type != SNMP_PDU_GETNEXT && type != SNMP_PDU_SET)
        return SNMP_BCAST_INVALID_PARAMS;
    Target target;
    target.setReadCommunity(options.community);
    char request[Codec::maxBroadcastRequest];
    const int length = Codec::encodeRequest(pdu, target, type, request, sizeof request);
    if (length < 0)
        return SNMP_BCAST_ERROR;

    CommIterator transports;
    for (CommInterface* t = transports.getFirst(); t; t = transports.getNext()) {
        if (options.transports != 0 && !(options.transports & transportBit(*t)))
            continue;
        if (t->initialize() != 0)
            continue;
        t->setRetryCount(target.getRetryCount());
        t->setTimeout(target.getTimeout());
        if (t->broadcast(request, length) != 0)
            continue;
        if (options.onStatus)
            options.onStatus(t->getDetectionStatus());
        collectReplies(*t, pdu, type, request, length, quietTime(target),
                       [&](ReqRespPDU& reply, const std::string& sender) {
                           std::unique_ptr<NetworkAddress> from = senderAddress(*t, sender.c_str());
                           options.onReply(reply, from.get());
                           return true;
                       });
        if (options.onStatus)
            options.onStatus(SNMP_DETECT_REPLIES_ENDED);
        return 0;
    }
    if (options.onStatus)
        options.onStatus(SNMP_DETECT_NO_TRANSPORT);
    return SNMP_BCAST_ERROR;
}

// Broadcasts hrDeviceType.1 and hrDeviceID.1 on IP and keeps the IPv4 senders that answer as printers
// of the detected kind, up to the list's capacity.
int SNMPManager::detectHPPrinters(IPAddress* list, int* count)
{
    if (!list || !count)
        return SNMP_GENERAL_ERROR;
    ReqRespPDU pdu;
    pdu.addVarBind(VarBind{OID("1.3.6.1.2.1.25.3.2.1.2.1")});
    pdu.addVarBind(VarBind{OID("1.3.6.1.2.1.25.3.2.1.4.1")});
    Target target;
    char request[Codec::maxBroadcastRequest];
    const int length = Codec::encodeRequest(pdu, target, SNMP_PDU_GET, request, sizeof request);
    if (length < 0)
        return SNMP_BCAST_ERROR;
    CommIterator transports;
    CommInterface* ip = transports.getFirst();
    if (!ip || ip->getProtocol() != 2)
        return SNMP_GENERAL_ERROR;
    if (int rc = ip->initialize())
        return rc;
    target.setRetryCount(0);
    target.setTimeout(3);
    ip->setRetryCount(target.getRetryCount());
    ip->setTimeout(target.getTimeout());
    if (int rc = ip->broadcast(request, length))
        return rc;
    const int capacity = *count;
    int found = 0;
    if (capacity > 0)
        collectReplies(*ip, pdu, SNMP_PDU_GET, request, length, quietTime(target),
                       [&](ReqRespPDU& reply, const std::string& sender) {
                           const char* type = reply.getVarBind(0).getValue()->toString();
                           const char* id = reply.getVarBind(1).getValue()->toString();
                           if (std::strcmp(type, hrDevicePrinter) != 0 || !std::strstr(id, detectedDeviceId))
                               return true;
                           const bool known = std::any_of(list, list + found, [&](const IPAddress& a) {
                               return std::string_view(a.getValue()) == sender;
                           });
                           if (!known && list[found].setValue(sender.c_str()) == 0)
                               ++found;
                           return found < capacity;
                       });
    *count = found;
    return 0;
}

// Broadcasts a GetRequest on the transports of the bit set without waiting for replies.
void SNMPManager::keepAlive(ReqRespPDU& pdu, const char* community, unsigned long transports)
{
    if (!community)
        return;
    Target target;
    target.setReadCommunity(community);
    char request[Codec::maxBroadcastRequest];
    const int length = Codec::encodeRequest(pdu, target, SNMP_PDU_GET, request, sizeof request);
    if (length < 0)
        return;
    CommIterator list;
    for (CommInterface* t = list.getFirst(); t; t = list.getNext()) {
        if (transports != 0 && !(transports & transportBit(*t)))
            continue;
        if (t->initialize() != 0)
            continue;
        t->setRetryCount(target.getRetryCount());
        t->setTimeout(target.getTimeout());
        t->broadcast(request, length);
    }
}

// The transports that can send, probed once per process.
unsigned long SNMPManager::getAvailableProtocols()
{
    static std::once_flag once;
    static unsigned long available = 0;
    std::call_once(once, [] {
        CommIterator list;
        for (CommInterface* t = list.getFirst(); t; t = list.getNext())
            if (t->initialize() == 0 && t->isAvailable() == 1)
                available |= transportBit(*t);
    });
    return available;
}

// Fills a printer from a discovery reply's bindings by position; -1 for a missing or malformed reply.
int SNMPManager::makePrinterObject(ReqRespPDU& reply, Printer& printer)
{
    const int n = reply.getVarBindCount();
    std::string ipxNetwork, ipxNode;
    for (int i = 0; i < n && i < 7; ++i) {
        const SNMPDataType* v = reply.getVarBind(static_cast<unsigned>(i)).getValue();
        if (!v)
            return SNMP_GENERAL_ERROR;
        const char* text = v->toString();
        if (!text)
            return SNMP_GENERAL_ERROR;
        if (std::strlen(text) >= 1024)
            continue;
        const auto* octets =
            v->getDataType() == SNMP_DT_OCTETSTRING ? static_cast<const OctetString*>(v) : nullptr;
        const char* hex = octets && octets->toHexString() ? octets->toHexString() : "";
        switch (i) {
        case 0:
            if (octets)
                printer.setPhysAddress(PhysAddress(hex));
            break;
        case 1:
            printer.setIPAddress(IPAddress(text));
            break;
        case 2:
            if (v->getDataType() == SNMP_DT_INTEGER)
                printer.status_.setValue(static_cast<const Integer*>(v)->getValue());
            break;
        case 3:
            printer.name_.setValue(text, 0);
            break;
        case 4:
            printer.description_.setValue(text, 0);
            break;
        case 5:
            if (octets && std::strlen(hex) < 10)
                ipxNetwork = hex;
            break;
        case 6:
            if (!octets)
                return SNMP_GENERAL_ERROR;
            if (std::strlen(hex) < 20)
                ipxNode = hex;
            break;
        }
    }
    if (!ipxNetwork.empty() && !ipxNode.empty())
        printer.setIPXAddress(IPXAddress(ipxNetwork.c_str(), ipxNode.c_str()));
    return n > 0 ? 0 : SNMP_GENERAL_ERROR;
}

// Fills a printer from a service-advertising reply of 66 to 129 bytes.
int SNMPManager::decodeSAPPacket(const char* data, int length, Printer& printer)
{
    if (!data || length < 66 || length > 129)
        return SNMP_GENERAL_ERROR;
    char name[49] = {};
    std::memcpy(name, data + 4, 48);
    printer.name_.setValue(name, 0);
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    std::string hex = OctetString::HtoA(b + 52, 10);
    printer.setIPXAddress(IPXAddress(hex.c_str()));
    printer.setPhysAddress(PhysAddress(hex.substr(8).c_str()));
    return 0;
}

} // namespace snmp
