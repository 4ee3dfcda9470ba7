// The entry point of the library: requests to one agent, broadcast discovery and trap registration.
#pragma once

#include "snmp/CommInterface.h"
#include "snmp/IPAddress.h"
#include "snmp/NetworkAddress.h"
#include "snmp/Printer.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/Target.h"
#include "snmp/TrapMessage.h"
#include "snmp/TrapPDU.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat {
class NamedEvent;
}

namespace snmp {

class CommIterator;

using TrapCallback = std::function<void(TrapPDU&)>;
using ReplyCallback = std::function<void(ReqRespPDU&, NetworkAddress*)>;
using StatusCallback = std::function<void(EnumDetectionStatType)>;

// Transport bits of a broadcast.
enum : unsigned long {
    SNMP_TRANSPORT_DLC = 1,
    SNMP_TRANSPORT_IP = 2,
    SNMP_TRANSPORT_IPX = 4,
};

// The options of one broadcast.
struct BCastOptions {
    const char* community = nullptr;
    unsigned long transports = 0;
    ReplyCallback onReply;
    StatusCallback onStatus;
};

// Brackets all use of the library in a process.
int SNMPStartup();
void SNMPCleanup();

class SNMPManager {
public:
    SNMPManager();
    // A copy takes the request id only: no application name, callback or registration.
    SNMPManager(const SNMPManager& other);
    SNMPManager& operator=(const SNMPManager& other);
    ~SNMPManager();

    int get(ReqRespPDU& pdu, Target& target);
    int getNext(ReqRespPDU& pdu, Target& target);
    int set(ReqRespPDU& pdu, Target& target);
    // The fixed text of a code; the empty text for an unknown one.
    static const char* errorToString(int code);

    int broadcast(ReqRespPDU& pdu, const char* community, ReplyCallback onReply, StatusCallback onStatus);
    int broadcast(ReqRespPDU& pdu, const char* community, unsigned long transports, ReplyCallback onReply,
                  StatusCallback onStatus);
    int broadcast(ReqRespPDU& pdu, const char* community, ReplyCallback onReply, StatusCallback onStatus,
                  EnumPDUType type, unsigned long transports);
    int detectHPPrinters(IPAddress* list, int* count);
    void keepAlive(ReqRespPDU& pdu, const char* community, unsigned long transports);
    unsigned long getAvailableProtocols();

    int _register(const char* appName, TrapCallback callback);
    int unregister();

    // The trap server program started when none runs (a setting; the stand-in beside our programs by
    // default).
    static void setTrapServerProgram(std::string path);
    static std::string trapServerProgram();

private:
    int operateUnicast(ReqRespPDU& pdu, Target& target, EnumPDUType type);
    int exchange(CommIterator& transports, ReqRespPDU& pdu, Target& target, const char* request, int length,
                 std::vector<char>& reply);
    int operateBroadcast(ReqRespPDU& pdu, const BCastOptions& options, EnumPDUType type);
    int encodePacket(ReqRespPDU& pdu, Target& target, char* out, int capacity);
    int decodePacket(const char* data, int length, ReqRespPDU& pdu);
    int decodeTrapPacket(const _MESSAGE* message, TrapPDU& trap);
    int makePrinterObject(ReqRespPDU& reply, Printer& printer);
    int decodeSAPPacket(const char* data, int length, Printer& printer);
    int isTrapServerRunning();
    // 9001 reads the shared block into the message, 9002 writes the message into it; the event, when
    // given, is set while the block's mutex is still held.
    static int accessSharedMem(int operation, _MESSAGE* message, plat::NamedEvent* event);
    struct Listener;
    static void listen(const std::shared_ptr<Listener>& self);
    // Sets the stop flag and waits (bounded) for the listener thread to end.
    void stopListener();

    std::string appName_;
    TrapCallback callback_;
    int requestId_ = 0;
    // The listener thread's state, shared with the thread itself.
    std::shared_ptr<Listener> listener_;
    std::thread thread_;
    // The transports of the last request, kept open for the next one; a request made while another
    // runs opens its own.
    struct KeptTransports;
    std::mutex keptLock_;
    std::unique_ptr<KeptTransports> kept_;
};

} // namespace snmp
