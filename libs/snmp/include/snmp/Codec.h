// The BER encoder and decoder of SNMP version 1 messages.
#pragma once

#include "snmp/ReqRespPDU.h"
#include "snmp/Target.h"
#include "snmp/TrapMessage.h"
#include "snmp/TrapPDU.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace snmp {

namespace detail {
class Writer;
}

class Codec {
public:
    static constexpr int maxUnicastRequest = 65535;
    static constexpr int maxBroadcastRequest = 1024;
    static constexpr int replyBufferSize = 2048;

    // Prepares the PDU for a request of the type (request id 0, no error) and writes the request
    // datagram into out; its length, or -1 when it cannot be written.
    static int encodeRequest(ReqRespPDU& pdu, const Target& target, EnumPDUType type, char* out,
                             int capacity);
    // Writes the request datagram for the PDU as it stands; its length, or -1.
    static int encodePacket(ReqRespPDU& pdu, const Target& target, char* out, int capacity);
    // Reads a GetResponse into the PDU; 0 when accepted, -1 otherwise.
    static int decodePacket(const char* data, int length, ReqRespPDU& pdu);
    // The community of a version 1 message; false when the data does not begin as one.
    static bool readCommunity(const char* data, int length, std::string& community);
    // Reads the trap packet of a trap-server message; 0 when decoded, else a negative code.
    static int decodeTrapPacket(const _MESSAGE* message, TrapPDU& trap);

    // The BER form of single items; false when the item cannot be encoded.
    static bool encodeLength(std::size_t length, std::vector<std::uint8_t>& out);
    static bool encodeValue(const SNMPDataType& value, std::vector<std::uint8_t>& out);

private:
    static bool putValue(detail::Writer& w, const SNMPDataType& v);
    static bool readValueInto(std::uint8_t tag, const std::uint8_t* c, std::size_t n, SNMPDataType& v);
    static bool putOidValue(detail::Writer& w, const OID& oid);
    static void setOidText(OID& oid, const char* text, std::size_t length);
};

} // namespace snmp
