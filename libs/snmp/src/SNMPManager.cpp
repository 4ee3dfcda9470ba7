#include "snmp/SNMPManager.h"

#include "snmp/Codec.h"
#include "snmp/CommIterator.h"
#include "snmp/IPInterface.h"

#include "Trace.h"

#include <memory>
#include <mutex>
#include <vector>

using snmp::detail::trace;

namespace snmp {

// Starts the library for the process.
int SNMPStartup()
{
    trace("SNMPStartup\n");
    return 0;
}

// Ends the library's use in the process.
void SNMPCleanup()
{
    trace("SNMPCleanup\n");
}

// The transports of a request with the buffers it writes and reads.
struct SNMPManager::KeptTransports {
    CommIterator transports{true};
    // The encoder writes what it sends: the buffer is not cleared first.
    std::unique_ptr<char[]> request = std::make_unique_for_overwrite<char[]>(Codec::maxUnicastRequest);
    std::vector<char> reply = std::vector<char>(Codec::replyBufferSize);
};

// A manager with no registration; request id 0.
SNMPManager::SNMPManager()
{
    trace("SNMPManager Constructor Called\n");
}

// A manager with the other's request id only.
SNMPManager::SNMPManager(const SNMPManager& other) : requestId_(other.requestId_)
{
    trace("SNMPManager Constructor Called\n");
}

// Takes the other's request id only.
SNMPManager& SNMPManager::operator=(const SNMPManager& other)
{
    requestId_ = other.requestId_;
    return *this;
}

// Unregisters a registered manager first.
SNMPManager::~SNMPManager()
{
    unregister();
    appName_.clear();
    callback_ = nullptr;
    trace("SNMPManager Destructor Called\n");
}

// Sends a GetRequest and fills the PDU with the reply.
int SNMPManager::get(ReqRespPDU& pdu, Target& target)
{
    return operateUnicast(pdu, target, SNMP_PDU_GET);
}

// Sends a GetNextRequest and fills the PDU with the reply.
int SNMPManager::getNext(ReqRespPDU& pdu, Target& target)
{
    return operateUnicast(pdu, target, SNMP_PDU_GETNEXT);
}

// Sends a SetRequest and fills the PDU with the reply.
int SNMPManager::set(ReqRespPDU& pdu, Target& target)
{
    return operateUnicast(pdu, target, SNMP_PDU_SET);
}

// Writes the request datagram.
int SNMPManager::encodePacket(ReqRespPDU& pdu, Target& target, char* out, int capacity)
{
    return Codec::encodePacket(pdu, target, out, capacity);
}

// Reads a reply datagram into the PDU.
int SNMPManager::decodePacket(const char* data, int length, ReqRespPDU& pdu)
{
    return Codec::decodePacket(data, length, pdu);
}

// Reads a trap-server message into a trap.
int SNMPManager::decodeTrapPacket(const _MESSAGE* message, TrapPDU& trap)
{
    return Codec::decodeTrapPacket(message, trap);
}

// Sends one request to the target's addresses in turn until one reply is accepted. When none is, the
// result is -53 if a reply came but was refused, else the last transport error (a receive time-out
// gives -45). The transports of the manager's last request are used again, made ready as new ones
// would be (IPInterface::renew).
int SNMPManager::operateUnicast(ReqRespPDU& pdu, Target& target, EnumPDUType type)
{
    if (int rc = pdu.isValid())
        return rc;
    if (target.isAddressResolved() == 0)
        if (int rc = target.ResolveAddress())
            return rc;
    if (int rc = target.isValid())
        return rc;
    pdu.setErrorStatus(0);
    pdu.setErrorIndex(0);
    pdu.setPDUType(type);
    pdu.setRequestId(requestId_);

    const detail::TraceDecision traced;
    std::unique_ptr<KeptTransports> kept;
    {
        std::lock_guard<std::mutex> l(keptLock_);
        kept = std::move(kept_);
    }
    if (kept) {
        CommInterface* ip = kept->transports.getFirst();
        if (ip && ip->getProtocol() == 2)
            static_cast<IPInterface*>(ip)->renew();
    } else {
        kept = std::make_unique<KeptTransports>();
    }
    const int length = encodePacket(pdu, target, kept->request.get(), Codec::maxUnicastRequest);
    const int rc = length < 0 ? SNMP_GET_ERROR
                              : exchange(kept->transports, pdu, target, kept->request.get(), length, kept->reply);
    std::lock_guard<std::mutex> l(keptLock_);
    if (!kept_)
        kept_ = std::move(kept);
    return rc;
}

// The request sent on each transport that starts, as operateUnicast says.
int SNMPManager::exchange(CommIterator& transports, ReqRespPDU& pdu, Target& target, const char* request,
                          int length, std::vector<char>& reply)
{
    int lastError = SNMP_GET_ERROR;
    bool replyRefused = false;
    for (CommInterface* t = transports.getFirst(); t; t = transports.getNext()) {
        if (int rc = t->initialize()) {
            if (t->getProtocol() == 2)
                lastError = rc;
            continue;
        }
        t->setRetryCount(target.getRetryCount());
        t->setTimeout(target.getTimeout());
        if (t->getProtocol() == 2) {
            auto* ip = static_cast<IPInterface*>(t);
            for (const NetworkAddress* a = target.getFirstAddress(); a; a = target.getNextAddress()) {
                trace("Trying with [%s] address...\n", a->getValue());
                int rc = ip->transmit(a->getValue(), request, length);
                if (rc == 0) {
                    int got = static_cast<int>(reply.size());
                    rc = ip->receive(reply.data(), &got, nullptr);
                    if (rc == 0) {
                        if (decodePacket(reply.data(), got, pdu) == 0)
                            return 0;
                        replyRefused = true;
                        continue;
                    }
                }
                lastError = rc;
            }
        } else if (target.getIPXAddress().isValid() == 0) {
            int rc = t->send(target, request, length);
            if (rc == 0) {
                int got = static_cast<int>(reply.size());
                rc = t->receive(reply.data(), &got, nullptr);
                if (rc == 0) {
                    if (decodePacket(reply.data(), got, pdu) == 0)
                        return 0;
                    replyRefused = true;
                    continue;
                }
            }
            lastError = rc;
        }
    }
    if (pdu.getErrorStatus() == 0) {
        pdu.setErrorStatus(-1);
        pdu.setErrorIndex(-1);
    }
    return replyRefused ? SNMP_GET_ERROR : lastError;
}

// The fixed text of a library code; 1 to 124 give the text of their negatives.
const char* SNMPManager::errorToString(int code)
{
    static const char* const texts[] = {
        "SNMP : SUCCESS",
        "SNMP : GENERAL ERROR",
        "SNMP : INVALID INTEGER",
        "SNMP : INVALID IPADDRESS",
        "SNMP : INVALID UDPPORT",
        "SNMP : INVALID IPXADDRESS",
        "SNMP : INVALID OCTETSTRING",
        "SNMP : INVALID OID",
        "SNMP : INVALID PDU",
        "SNMP : INVALID VARBIND IN PDU",
        "SNMP : INVALID PDU TYPE",
        "SNMP : INVALID PHYSICAL ADDRESS",
        "SNMP : INVALID PRINTER NAME",
        "SNMP : INVALID PRINTER DESCRIPTION",
        "SNMP : INVALID PRINTER STATUS",
        "SNMP : INVALID OID IN VARBIND",
        "SNMP : INVALID VALUE IN VARBIND",
        "SNMP : INVALID ADDRESS IN TARGET",
        "SNMP : INVALID RETRY COUNT",
        "SNMP : INVALID TIMEOUT",
        "SNMP : INVALID VERSION",
        "SNMP : INVALID READ COMMUNITY",
        "SNMP : INVALID WRITE COMMUNITY",
        "SNMP : INVALID TARGET",
        "TFTP : INVALID FILENAME",
        "TFTP : SOCKET ERROR",
        "TFTP : INVALID SOURCE",
        "TFTP : INVALID REQUEST",
        "TFTP : FAILURE",
        "IP : WINSOCK STARTUP ERROR",
        "IP : CREATE SOCKET ERROR",
        "IP : IO CONTROL ON SOCKET ERROR",
        "IP : INITIALIZATION ERROR",
        "IP : TRAP - THREAD CREATE ERROR",
        "IP : TRAP - CREATE SOCKET ERROR",
        "IP : TRAP - BIND SOCKET ERROR",
        "IP : BROADCAST - INVALID REQUEST",
        "IP : BROADCAST - TIMEOUT ERROR",
        "IP : BROADCAST - SET SOCKET OPTION ERROR",
        "IP : BROADCAST - SEND ERROR",
        "IP : TRANSMIT - INVALID REQUEST",
        "IP : TRANSMIT - TIMEOUT ERROR",
        "IP : TRANSMIT - SET SOCKET OPTION ERROR",
        "IP : TRANSMIT - SEND ERROR",
        "IP : RECEIVE - INVALID REQUEST",
        "IP : REX TIMEOUT ERROR",
        "IP : RECEIVE - SET SOCKET OPTION ERROR",
        "IP : RECEIVE - RECEIVE ERROR",
        "SNMP : INVALID TIMETICKS",
        "SNMP : INVALID COUNTER",
        "SNMP : INVALID GAUGE",
        "SNMP : INVALID COMMUNITY",
        "SNMP : NO ADDRESS IN TARGET",
        "SNMP : GET ERROR",
        "SNMP : GETNEXT ERROR",
        "SNMP : SET ERROR",
        "SNMP : BROADCAST INVALID PARAMETERS",
        "SNMP : BROADCAST ERROR",
        "SNMP : ZERO LENGTH OCTETSTRING",
        "IPX : WINSOCK STARTUP ERROR",
        "IPX : CREATE SOCKET ERROR",
        "IPX : IO CONTROL ON SOCKET ERROR",
        "IPX : INITIALIZATION ERROR",
        "IPX : TRAP - THREAD CREATE ERROR",
        "IPX : TRAP - CREATE SOCKET ERROR",
        "IPX : TRAP - BIND SOCKET ERROR",
        "IPX : BROADCAST - INVALID REQUEST",
        "IPX : BROADCAST - TIMEOUT ERROR",
        "IPX : BROADCAST - SET SOCKET OPTION ERROR",
        "IPX : BROADCAST - SEND ERROR",
        "IPX : TRANSMIT - INVALID REQUEST",
        "IPX : TRANSMIT - TIMEOUT ERROR",
        "IPX : TRANSMIT - SET SOCKET OPTION ERROR",
        "IPX : TRANSMIT - SEND ERROR",
        "IPX : RECEIVE - INVALID REQUEST",
        "IPX : RECEIVE - TIMEOUT ERROR",
        "IPX : RECEIVE - SET SOCKET OPTION ERROR",
        "IPX : RECEIVE - RECEIVE ERROR",
        "IPX : BIND SOCKET ERROR",
        "IPX : SAP BROADCAST - INVALID REQUEST",
        "IPX : SAP BROADCAST - SET SOCKET OPTION ERROR",
        "IPX : SAP BROADCAST - TIMEOUT ERROR",
        "IPX : SAP BROADCAST - SEND ERROR",
        "TFTP : INVALID PARAMETERS",
        "TFTP : INVALID TARGET",
        "SNMP : REGISTRATION - INVALID PARAMETERS",
        "SNMP : REGISTRATION ERROR",
        "SNMP : UNREGISTRATION ERROR",
        "DLC : INITIALIZATION ERROR\t",
        "DLC : BROADCAST - INVALID REQUEST",
        "DLC : TRANSMIT - INVALID REQUEST",
        "DLC : RECEIVE - INVALID REQUEST",
        "DLC : TRAP - THREAD CREATE ERROR",
        "DLC : DLC DRIVER NOT AVAILABLE",
        "SNMP : REGISTRATION - TRAPSERVER INIT TIMEOUT",
        "SNMP : REGISTRATION - DUPLICATE APP NAME",
        "SNMP : REGISTRATION - OPERATION TIMED OUT",
        "SNMP : UNREGISTRATION - OPERATION TIMED OUT",
        "SNMP : TRAP SERVER - OPERATION TIMED OUT",
        "DLC : UNABLE TO OPEN ADAPTER",
        "DLC : UNABLE TO OBTAIN ADAPTER STATUS",
        "DLC : UNABLE TO CREATE PROTOCOL BUFFERS",
        "DLC : UNABLE TO OPEN SAP",
        "DLC : UNABLE TO CLOSE SAP",
        "DLC : POST RECEIVE EVENT ERROR",
        "DLC : TRANSMIT ERROR",
        "DLC : UNABLE TO POST READ EVENT",
        "DLC : UNABLE TO CANCEL OPERATION",
        "DLC : UNABLE TO CLOSE ADAPTER",
        "DLC : UNABLE TO FREE PROTOCOL BUFFERS",
        "SNMP : REGISTRATION - INVALID APP NAME",
        "SNMP : UNREGISTRATION - INVALID APP NAME",
        "SNMP : REGISTRATION - TRAP SERVER INIT ERROR",
        "SNMP : GET - INVALID REPLY FROM HOST ON DLC",
        "SNMP : GET - INVALID REPLY FROM HOST ON IP",
        "SNMP : GET - INVALID REPLY FROM HOST ON IPX",
        "SNMP : GETNEXT - INVALID REPLY FROM HOST ON DLC",
        "SNMP : GETNEXT - INVALID REPLY FROM HOST ON IP",
        "SNMP : GETNEXT - INVALID REPLY FROM HOST ON IPX",
        "SNMP : SET - INVALID REPLY FROM HOST ON DLC",
        "SNMP : SET - INVALID REPLY FROM HOST ON IP",
        "SNMP : SET - INVALID REPLY FROM HOST ON IPX",
        "SNMP : BCAST_USERPROTOCOL_ERROR",
        "SNMP : DLC_RX_TIMEOUT_ERROR",
        "SNMP : DLC_RX_STATUSCHANGE_ERROR",
    };
    static_assert(sizeof texts / sizeof texts[0] == 125);
    if (code < -124 || code > 124)
        return "";
    return texts[code < 0 ? -code : code];
}

} // namespace snmp
