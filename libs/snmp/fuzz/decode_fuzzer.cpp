// Feeds arbitrary datagrams to the reply decoder and the trap decoder.
#include "snmp/Codec.h"
#include "snmp/Integer.h"
#include "snmp/OctetString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace snmp;

namespace {

// Reads the bytes as a reply to a request of `count` bindings, the last `typed` of them with values.
void decodeReply(const std::uint8_t* data, std::size_t size, int count, bool typed)
{
    ReqRespPDU pdu;
    for (int i = 0; i < count; ++i) {
        VarBind b{OID("1.3.6.1.2.1.1.1.0")};
        if (typed && i % 2)
            b.setValue(Integer(1));
        else if (typed)
            b.setValue(OctetString("x", 0));
        pdu.addVarBind(b);
    }
    if (Codec::decodePacket(reinterpret_cast<const char*>(data), static_cast<int>(size), pdu) == 0) {
        for (int i = 0; i < pdu.getVarBindCount(); ++i) {
            const SNMPDataType* v = pdu.getVarBind(static_cast<unsigned>(i)).getValue();
            if (v)
                (void)std::strlen(v->toString());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(Codec::replyBufferSize))
        return 0;
    decodeReply(data, size, 1, false);
    decodeReply(data, size, 5, false);
    decodeReply(data, size, 2, true);

    _MESSAGE m{};
    m.type = TRAP_MSG_TRAP;
    const std::size_t n = size < sizeof m.packet ? size : sizeof m.packet;
    std::memcpy(m.packet, data, n);
    m.packetLength = static_cast<std::int32_t>(n);
    m.sourceType = size ? static_cast<std::uint8_t>(data[size - 1] % 5) : 2;
    std::memcpy(m.sourceText, "10.0.0.1", 9);
    TrapPDU trap;
    if (Codec::decodeTrapPacket(&m, trap) == 0 && trap.isValid() == 0) {
        TrapPDU copy(trap);
        (void)copy.getVarBindCount();
    }
    return 0;
}
