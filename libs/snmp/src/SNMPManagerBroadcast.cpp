// Broadcast discovery, printer detection and the transport probe of the manager.
#include "snmp/SNMPManager.h"

#include "snmp/Codec.h"
#include "snmp/CommIterator.h"
#include "snmp/IPXAddress.h"
#include "snmp/IPv6Address.h"
#include "snmp/Integer.h"
#include "snmp/OctetString.h"
#include "snmp/PhysAddress.h"

#include "Trace.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using snmp::detail::trace;

namespace snmp {

namespace {

constexpr const char* hrDevicePrinter = "1.3.6.1.2.1.25.3.1.5";
constexpr const char* detectedDeviceId = "1.3.6.1.4.1.11.2.3.9.1";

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

    std::vector<char> buffer(Codec::replyBufferSize);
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
        for (;;) {
            int got = static_cast<int>(buffer.size());
            char sender[CommInterface::senderTextSize] = {};
            if (t->receive(buffer.data(), &got, sender) != 0)
                break;
            ReqRespPDU reply(pdu);
            if (Codec::decodePacket(buffer.data(), got, reply) != 0)
                continue;
            std::unique_ptr<NetworkAddress> from = senderAddress(*t, sender);
            options.onReply(reply, from.get());
        }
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
    ip->setRetryCount(0);
    ip->setTimeout(3);
    if (int rc = ip->broadcast(request, length))
        return rc;
    const int capacity = *count;
    int found = 0;
    std::vector<char> buffer(Codec::replyBufferSize);
    while (found < capacity) {
        int got = static_cast<int>(buffer.size());
        char sender[CommInterface::senderTextSize] = {};
        if (ip->receive(buffer.data(), &got, sender) != 0)
            break;
        ReqRespPDU reply(pdu);
        if (Codec::decodePacket(buffer.data(), got, reply) != 0)
            continue;
        const char* type = reply.getVarBind(0).getValue()->toString();
        const char* id = reply.getVarBind(1).getValue()->toString();
        if (std::strcmp(type, hrDevicePrinter) != 0 || !std::strstr(id, detectedDeviceId))
            continue;
        if (list[found].setValue(sender) == 0)
            ++found;
    }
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
