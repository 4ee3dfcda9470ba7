#include "snmp/Codec.h"

#include "snmp/Counter.h"
#include "snmp/Gauge.h"
#include "snmp/IPAddress.h"
#include "snmp/IPXAddress.h"
#include "snmp/Integer.h"
#include "snmp/Null.h"
#include "snmp/OctetString.h"
#include "snmp/PhysAddress.h"
#include "snmp/TimeTicks.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace snmp {

namespace detail {

// Writes BER items forward into a fixed buffer; a constructed item's length is put in when it closes.
class Writer {
public:
    Writer(std::uint8_t* buf, std::size_t cap) : buf_(buf), cap_(cap) {}

    bool ok() const { return ok_; }
    std::size_t size() const { return pos_; }
    void rewind(std::size_t pos) { pos_ = pos; }

    // Appends one byte.
    void byte(std::uint8_t b)
    {
        if (pos_ >= cap_) {
            ok_ = false;
            return;
        }
        buf_[pos_++] = b;
    }
    // Appends bytes.
    void bytes(const void* p, std::size_t n)
    {
        if (n > cap_ - pos_) {
            ok_ = false;
            return;
        }
        std::memcpy(buf_ + pos_, p, n);
        pos_ += n;
    }
    // Appends a length in the short form or as 0x81 / 0x82 and its bytes.
    void length(std::size_t n)
    {
        if (n < 0x80) {
            byte(static_cast<std::uint8_t>(n));
        } else if (n <= 0xFF) {
            byte(0x81);
            byte(static_cast<std::uint8_t>(n));
        } else if (n <= 0xFFFF) {
            byte(0x82);
            byte(static_cast<std::uint8_t>(n >> 8));
            byte(static_cast<std::uint8_t>(n));
        } else {
            ok_ = false;
        }
    }
    // Starts a constructed item; returns the place of its length byte.
    std::size_t open(std::uint8_t tag)
    {
        byte(tag);
        std::size_t at = pos_;
        byte(0);
        return at;
    }
    // Ends a constructed item: puts in its length, moving the content when the long form is needed.
    void close(std::size_t at)
    {
        if (!ok_)
            return;
        std::size_t n = pos_ - at - 1;
        if (n < 0x80) {
            buf_[at] = static_cast<std::uint8_t>(n);
            return;
        }
        std::size_t extra = n <= 0xFF ? 1 : 2;
        if (n > 0xFFFF || extra > cap_ - pos_) {
            ok_ = false;
            return;
        }
        std::memmove(buf_ + at + 1 + extra, buf_ + at + 1, n);
        if (extra == 1) {
            buf_[at] = 0x81;
            buf_[at + 1] = static_cast<std::uint8_t>(n);
        } else {
            buf_[at] = 0x82;
            buf_[at + 1] = static_cast<std::uint8_t>(n >> 8);
            buf_[at + 2] = static_cast<std::uint8_t>(n);
        }
        pos_ += extra;
    }

private:
    std::uint8_t* buf_;
    std::size_t cap_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace detail

namespace {

using detail::Writer;

constexpr std::uint8_t TAG_INTEGER = 0x02;
constexpr std::uint8_t TAG_OCTETS = 0x04;
constexpr std::uint8_t TAG_NULL = 0x05;
constexpr std::uint8_t TAG_OID = 0x06;
constexpr std::uint8_t TAG_SEQUENCE = 0x30;
constexpr std::uint8_t TAG_IPADDRESS = 0x40;
constexpr std::uint8_t TAG_RESPONSE = 0xA2;
constexpr std::uint8_t TAG_TRAP = 0xA4;
constexpr std::size_t maxOidContent = 128;
constexpr std::size_t maxOidText = 255;
constexpr std::size_t maxSubIds = 255;

// Writes a signed 32-bit INTEGER in its shortest two's complement form.
void putInteger(Writer& w, std::uint8_t tag, std::int32_t v)
{
    std::uint8_t b[4];
    std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
    int start = 0;
    // Drop a leading byte while it and the next byte's top bit are all zeros or all ones.
    while (start < 3 &&
           ((b[start] == 0x00 && !(b[start + 1] & 0x80)) || (b[start] == 0xFF && (b[start + 1] & 0x80))))
        ++start;
    w.byte(tag);
    w.byte(static_cast<std::uint8_t>(4 - start));
    w.bytes(b + start, static_cast<std::size_t>(4 - start));
}

// Writes an unsigned 32-bit value in its shortest two's complement form (1 to 5 bytes).
void putUnsigned(Writer& w, std::uint8_t tag, std::uint32_t v)
{
    std::uint8_t b[5] = {0, static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                         static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    int start = 1;
    while (start < 4 && b[start] == 0)
        ++start;
    if (b[start] & 0x80)
        --start;
    w.byte(tag);
    w.byte(static_cast<std::uint8_t>(5 - start));
    w.bytes(b + start, static_cast<std::size_t>(5 - start));
}

// Appends one sub-identifier in base 128, high group first.
void putSubId(std::uint8_t* out, std::size_t& n, std::uint32_t v)
{
    std::uint8_t tmp[5];
    int k = 0;
    do {
        tmp[k++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v);
    while (k > 0) {
        std::uint8_t b = tmp[--k];
        out[n++] = k ? (b | 0x80) : b;
    }
}

// The BER content of an OBJECT IDENTIFIER from its dotted text; false when the text has an arc the
// encoding cannot carry (first arc above 2, second arc of 40 or more under 0 or 1, an arc beyond 32 bits)
// or the content would pass 128 bytes.
bool oidContent(const char* text, std::size_t length, std::string& out)
{
    std::uint8_t content[maxOidContent + 5];
    std::size_t n = 0;
    const char* p = text;
    const char* end = p + length;
    std::uint32_t arcs[2] = {0, 0};
    int count = 0;
    while (p < end) {
        std::uint32_t v = 0;
        auto r = std::from_chars(p, end, v);
        if (r.ec != std::errc() || (r.ptr != end && *r.ptr != '.'))
            return false;
        p = r.ptr == end ? end : r.ptr + 1;
        if (count < 2) {
            arcs[count++] = v;
            if (count == 2) {
                if (arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40) || arcs[1] > 0xFFFFFFFFu - 80)
                    return false;
                putSubId(content, n, arcs[0] * 40 + arcs[1]);
            }
            continue;
        }
        if (n > maxOidContent)
            return false;
        putSubId(content, n, v);
    }
    if (count < 2)
        content[n++] = 0;
    if (n > maxOidContent)
        return false;
    out.assign(reinterpret_cast<const char*>(content), n);
    return true;
}

} // namespace

// Writes an OBJECT IDENTIFIER, encoding its text once and keeping the content with the object.
bool Codec::putOidValue(Writer& w, const OID& oid)
{
    if (oid.berState_ == 0)
        oid.berState_ = oidContent(oid.text_.c_str(), oid.text_.size(), oid.ber_) ? 1 : -1;
    if (oid.berState_ < 0)
        return false;
    w.byte(TAG_OID);
    w.length(oid.ber_.size());
    w.bytes(oid.ber_.data(), oid.ber_.size());
    return w.ok();
}

// Stores a decoded identifier text (always of the dotted-decimal form).
void Codec::setOidText(OID& oid, const char* text, std::size_t length)
{
    oid.text_.assign(text, length);
    oid.berState_ = 0;
}

// Writes a value by its class; false for a class that has no SNMP version 1 encoding.
bool Codec::putValue(Writer& w, const SNMPDataType& v)
{
    switch (v.getDataType()) {
    case SNMP_DT_INTEGER:
        putInteger(w, TAG_INTEGER, static_cast<const Integer&>(v).getValue());
        return w.ok();
    case SNMP_DT_OCTETSTRING: {
        const auto& s = static_cast<const OctetString&>(v);
        const char* text = s.getValue();
        if (s.getHexFlag() == 1) {
            std::string raw;
            const std::size_t len = std::strlen(text);
            if (len % 2 != 0 || !OctetString::AtoH(text, raw))
                return false;
            w.byte(TAG_OCTETS);
            w.length(raw.size());
            w.bytes(raw.data(), raw.size());
        } else {
            std::size_t len = std::strlen(text);
            w.byte(TAG_OCTETS);
            w.length(len);
            w.bytes(text, len);
        }
        return w.ok();
    }
    case SNMP_DT_NULL:
        w.byte(TAG_NULL);
        w.byte(0);
        return w.ok();
    case SNMP_DT_OID:
        return putOidValue(w, static_cast<const OID&>(v));
    case SNMP_DT_IPADDRESS: {
        const auto* a = dynamic_cast<const IPAddress*>(&v);
        unsigned p[4];
        if (!a || a->isValid() != 0 ||
            std::sscanf(a->getValue(), "%u.%u.%u.%u", &p[0], &p[1], &p[2], &p[3]) != 4)
            return false;
        w.byte(TAG_IPADDRESS);
        w.byte(4);
        for (unsigned part : p)
            w.byte(static_cast<std::uint8_t>(part));
        return w.ok();
    }
    case SNMP_DT_COUNTER:
    case SNMP_DT_GAUGE:
    case SNMP_DT_TIMETICKS:
        putUnsigned(w, static_cast<std::uint8_t>(v.getDataType()),
                    static_cast<const Unsigned32&>(v).getValue());
        return w.ok();
    default:
        return false;
    }
}

namespace {

// Reads BER items from received data; every read checks that the item lies inside the data.
class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), end_(n) {}

    std::size_t pos() const { return pos_; }
    bool atEnd() const { return pos_ >= end_; }
    void seek(std::size_t pos) { pos_ = pos; }
    const std::uint8_t* at(std::size_t pos) const { return p_ + pos; }

    // Reads one byte.
    bool byte(std::uint8_t& b)
    {
        if (pos_ >= end_)
            return false;
        b = p_[pos_++];
        return true;
    }
    // Reads the expected byte.
    bool expect(std::uint8_t want)
    {
        std::uint8_t b;
        return byte(b) && b == want;
    }
    // Reads a length (short form, or 1 to 4 following bytes) whose content lies inside the data.
    bool length(std::size_t& n)
    {
        std::uint8_t b;
        if (!byte(b))
            return false;
        if (b < 0x80) {
            n = b;
        } else {
            int count = b & 0x7F;
            if (count == 0 || count > 4)
                return false;
            std::size_t v = 0;
            for (int i = 0; i < count; ++i) {
                if (!byte(b))
                    return false;
                v = v << 8 | b;
            }
            n = v;
        }
        return n <= end_ - pos_;
    }
    // Reads the expected tag and its length.
    bool header(std::uint8_t tag, std::size_t& n) { return expect(tag) && length(n); }
    // Reads any tag and its length.
    bool anyHeader(std::uint8_t& tag, std::size_t& n) { return byte(tag) && length(n); }

private:
    const std::uint8_t* p_;
    std::size_t end_;
    std::size_t pos_ = 0;
};

// INTEGER content of 1 to 4 bytes, sign-extended from the first.
bool readInteger(const std::uint8_t* c, std::size_t n, std::int32_t& out)
{
    if (n < 1 || n > 4)
        return false;
    std::uint32_t v = (c[0] & 0x80) ? 0xFFFFFFFFu : 0u;
    for (std::size_t i = 0; i < n; ++i)
        v = v << 8 | c[i];
    out = static_cast<std::int32_t>(v);
    return true;
}

// Counter, Gauge or TimeTicks content of 1 to 5 bytes (with 5 the first is 0), low 32 bits kept.
bool readUnsigned(const std::uint8_t* c, std::size_t n, std::uint32_t& out)
{
    if (n < 1 || n > 5 || (n == 5 && c[0] != 0))
        return false;
    std::uint32_t v = (c[0] & 0x80) ? 0xFFFFFFFFu : 0u;
    for (std::size_t i = 0; i < n; ++i)
        v = v << 8 | c[i];
    out = v;
    return true;
}

constexpr std::size_t oidTextBuffer = maxOidText + 32;

// OBJECT IDENTIFIER content to dotted text in buf (oidTextBuffer bytes); the first sub-identifier gives
// the first two arcs.
bool readOid(const std::uint8_t* c, std::size_t n, char* buf, std::size_t& used)
{
    char* const end = buf + oidTextBuffer;
    char* p = buf;
    std::size_t subIds = 0;
    std::size_t i = 0;
    while (i < n) {
        std::uint64_t v = 0;
        int bytes = 0;
        for (;;) {
            if (i >= n || ++bytes > 5)
                return false;
            std::uint8_t b = c[i++];
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80))
                break;
        }
        if (v > 0xFFFFFFFFu || ++subIds > maxSubIds || end - p < 24)
            return false;
        if (subIds == 1) {
            std::uint32_t a = v < 40 ? 0 : v < 80 ? 1 : 2;
            p = std::to_chars(p, end, a).ptr;
            *p++ = '.';
            p = std::to_chars(p, end, static_cast<std::uint32_t>(v - 40u * a)).ptr;
        } else {
            *p++ = '.';
            p = std::to_chars(p, end, static_cast<std::uint32_t>(v)).ptr;
        }
        if (static_cast<std::size_t>(p - buf) > maxOidText)
            return false;
    }
    used = static_cast<std::size_t>(p - buf);
    return true;
}

} // namespace

// Decodes one value of the tag into the object; false when the content breaks its rule.
bool Codec::readValueInto(std::uint8_t tag, const std::uint8_t* c, std::size_t n, SNMPDataType& v)
{
    switch (tag) {
    case TAG_INTEGER: {
        std::int32_t x;
        return readInteger(c, n, x) && static_cast<Integer&>(v).setValue(x) == 0;
    }
    case TAG_OCTETS:
        if (n > OctetString::maxLength)
            return false;
        static_cast<OctetString&>(v).setReceived(c, n);
        return true;
    case TAG_NULL:
        return n == 0;
    case TAG_OID: {
        char text[oidTextBuffer];
        std::size_t len = 0;
        if (!readOid(c, n, text, len))
            return false;
        setOidText(static_cast<OID&>(v), text, len);
        return true;
    }
    case TAG_IPADDRESS: {
        if (n != 4)
            return false;
        char text[16];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", c[0], c[1], c[2], c[3]);
        return static_cast<NetworkAddress&>(v).setValue(text) == 0;
    }
    case 0x41:
    case 0x42:
    case 0x43: {
        std::uint32_t x;
        return readUnsigned(c, n, x) && static_cast<Unsigned32&>(v).setValue(x) == 0;
    }
    default:
        return false;
    }
}

namespace {

// Reads one binding (0x30, identifier, value) whose start the reader stands at; the reader ends after it.
// Returns false when the binding's frame is broken; ok tells whether an identifier and a value header were
// found (the identifier's content is not yet checked).
bool readBinding(Reader& r, const std::uint8_t*& oid, std::size_t& oidLen, std::uint8_t& tag,
                 const std::uint8_t*& content, std::size_t& n, bool& ok)
{
    std::size_t len;
    if (!r.header(TAG_SEQUENCE, len))
        return false;
    const std::size_t end = r.pos() + len;
    ok = false;
    Reader inner(r.at(0), end);
    inner.seek(r.pos());
    r.seek(end);
    if (!inner.header(TAG_OID, oidLen))
        return true;
    oid = inner.at(inner.pos());
    inner.seek(inner.pos() + oidLen);
    if (!inner.anyHeader(tag, n))
        return true;
    content = inner.at(inner.pos());
    ok = true;
    return true;
}

} // namespace

// Prepares the PDU as a request of the type and writes its datagram.
int Codec::encodeRequest(ReqRespPDU& pdu, const Target& target, EnumPDUType type, char* out, int capacity)
{
    if (pdu.setPDUType(type) != 0)
        return -1;
    pdu.setRequestId(0);
    pdu.setErrorStatus(0);
    pdu.setErrorIndex(0);
    return encodePacket(pdu, target, out, capacity);
}

// Writes the request datagram: message, version 1, community, PDU header and the bindings that encode.
int Codec::encodePacket(ReqRespPDU& pdu, const Target& target, char* out, int capacity)
{
    if (!out || capacity <= 0)
        return -1;
    const EnumPDUType type = pdu.getPDUType();
    if (type != SNMP_PDU_GET && type != SNMP_PDU_GETNEXT && type != SNMP_PDU_SET)
        return -1;
    const char* community = type == SNMP_PDU_SET ? target.getWriteCommunity() : target.getReadCommunity();
    const std::size_t communityLength = community ? std::strlen(community) : 0;
    if (communityLength == 0 || communityLength > 25)
        return -1;
    const bool nullValues = type != SNMP_PDU_SET;

    Writer w(reinterpret_cast<std::uint8_t*>(out), static_cast<std::size_t>(capacity));
    std::size_t message = w.open(TAG_SEQUENCE);
    w.bytes("\x02\x01\x00", 3);
    w.byte(TAG_OCTETS);
    w.length(communityLength);
    w.bytes(community, communityLength);
    std::size_t body = w.open(static_cast<std::uint8_t>(type - SNMP_PDU_GET + 0xA0));
    const std::uint8_t header[9] = {
        0x02, 0x01, static_cast<std::uint8_t>(pdu.getRequestId()), 0x02, 0x01, 0x00, 0x02, 0x01, 0x00};
    w.bytes(header, sizeof header);
    std::size_t list = w.open(TAG_SEQUENCE);
    for (VarBind& b : pdu.binds_) {
        if (nullValues && (!b.value_ || b.value_->getDataType() != SNMP_DT_NULL))
            b.value_ = std::make_unique<Null>();
        if (!w.ok())
            break;
        const std::size_t mark = w.size();
        std::size_t bind = w.open(TAG_SEQUENCE);
        bool ok = b.value_ && putOidValue(w, b.oid_) && putValue(w, *b.value_);
        w.close(bind);
        if (!ok && w.ok())
            w.rewind(mark);
    }
    w.close(list);
    w.close(body);
    w.close(message);
    return w.ok() ? static_cast<int>(w.size()) : -1;
}

// The message's sequence, version 0 and the community's octets.
bool Codec::readCommunity(const char* data, int length, std::string& community)
{
    if (!data || length <= 0)
        return false;
    Reader r(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length));
    std::size_t n;
    if (!r.header(TAG_SEQUENCE, n) || !r.expect(0x02) || !r.expect(0x01) || !r.expect(0x00) ||
        !r.header(TAG_OCTETS, n))
        return false;
    community.assign(reinterpret_cast<const char*>(r.at(r.pos())), n);
    return true;
}

// Reads a GetResponse into the PDU by position; accepted when every binding decoded and no error came.
int Codec::decodePacket(const char* data, int length, ReqRespPDU& pdu)
{
    if (!data || length <= 0)
        return -1;
    Reader r(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length));
    std::size_t n;
    if (!r.header(TAG_SEQUENCE, n) || !r.expect(0x02) || !r.expect(0x01) || !r.expect(0x00) ||
        !r.header(TAG_OCTETS, n))
        return -1;
    r.seek(r.pos() + n);
    if (!r.header(TAG_RESPONSE, n))
        return -1;
    std::uint8_t ids[9];
    for (std::uint8_t& b : ids)
        if (!r.byte(b))
            return -1;
    for (int i = 0; i < 9; i += 3)
        if (ids[i] != 0x02 || ids[i + 1] != 0x01)
            return -1;
    pdu.setRequestId(static_cast<std::int8_t>(ids[2]));
    pdu.setErrorStatus(static_cast<std::int8_t>(ids[5]));
    pdu.setErrorIndex(static_cast<std::int8_t>(ids[8]));
    if (!r.header(TAG_SEQUENCE, n))
        return -1;
    pdu.setPDUType(SNMP_PDU_RESPONSE);
    const std::size_t listEnd = r.pos() + n;
    Reader list(reinterpret_cast<const std::uint8_t*>(data), listEnd);
    list.seek(r.pos());

    const std::size_t count = pdu.binds_.size();
    std::size_t filled = 0;
    bool tooMany = false;
    char text[oidTextBuffer];
    while (!list.atEnd()) {
        std::uint8_t tag = 0;
        const std::uint8_t* oid = nullptr;
        const std::uint8_t* content = nullptr;
        std::size_t oidLen = 0, len = 0;
        bool ok = false;
        if (!readBinding(list, oid, oidLen, tag, content, len, ok))
            return -1;
        if (!ok)
            continue;
        if (filled >= count) {
            tooMany = true;
            break;
        }
        VarBind& b = pdu.binds_[filled];
        // The identifier asked for comes back in most replies: its text is kept without decoding it.
        const bool sameOid = b.oid_.berState_ == 1 && b.oid_.ber_.size() == oidLen &&
                             std::memcmp(b.oid_.ber_.data(), oid, oidLen) == 0;
        std::size_t textLen = 0;
        if (!sameOid && !readOid(oid, oidLen, text, textLen))
            continue;
        if (!b.value_ || b.value_->getDataType() == SNMP_DT_NULL) {
            if (tag == TAG_NULL && b.value_) {
                if (len != 0)
                    continue;
            } else {
                std::unique_ptr<SNMPDataType> value = newValueForTag(tag);
                if (!value || !readValueInto(tag, content, len, *value))
                    continue;
                b.value_ = std::move(value);
            }
        } else if (b.value_->getDataType() != tag || !readValueInto(tag, content, len, *b.value_)) {
            // A value that fails to decode is left as it was.
            continue;
        }
        if (!sameOid) {
            setOidText(b.oid_, text, textLen);
            b.oid_.ber_.assign(reinterpret_cast<const char*>(oid), oidLen);
            b.oid_.berState_ = 1;
        }
        ++filled;
    }
    return !tooMany && filled == count && pdu.getErrorStatus() == 0 ? 0 : -1;
}

// Reads a version 1 Trap PDU from a trap-server message into the trap.
int Codec::decodeTrapPacket(const _MESSAGE* message, TrapPDU& trap)
{
    if (!message || message->packetLength <= 0 ||
        message->packetLength > static_cast<std::int32_t>(sizeof message->packet))
        return -1;
    Reader r(message->packet, static_cast<std::size_t>(message->packetLength));
    std::size_t n;
    if (!r.header(TAG_SEQUENCE, n) || !r.expect(0x02) || !r.expect(0x01) || !r.expect(0x00) ||
        !r.header(TAG_OCTETS, n))
        return -1;
    r.seek(r.pos() + n);
    if (!r.header(TAG_TRAP, n))
        return -1;

    char text[oidTextBuffer];
    std::size_t textLen = 0;
    if (!r.header(TAG_OID, n) || !readOid(r.at(r.pos()), n, text, textLen))
        return -1;
    setOidText(trap.enterprise_, text, textLen);
    r.seek(r.pos() + n);

    if (!r.header(TAG_IPADDRESS, n) || n != 4)
        return -1;
    const std::uint8_t* a = r.at(r.pos());
    char agent[16];
    std::snprintf(agent, sizeof agent, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    r.seek(r.pos() + n);
    if (std::strcmp(agent, "0.0.0.0") == 0) {
        char source[sizeof message->sourceText + 1] = {};
        std::memcpy(source, message->sourceText, sizeof message->sourceText);
        int rc = -1;
        switch (message->sourceType) {
        case TRAP_SOURCE_PHYSICAL:
            rc = trap.setSourceAddress(PhysAddress(source));
            break;
        case TRAP_SOURCE_IPV4:
            rc = trap.setSourceAddress(IPAddress(source));
            break;
        case TRAP_SOURCE_IPX:
            rc = trap.setSourceAddress(IPXAddress(source));
            break;
        default:
            break;
        }
        if (rc != 0)
            return -1;
    } else if (trap.setSourceAddress(IPAddress(agent)) != 0) {
        return -1;
    }

    std::uint8_t g[3];
    for (std::uint8_t& b : g)
        if (!r.byte(b))
            return -1;
    if (g[0] != 0x02 || g[1] != 0x01 || g[2] > 6)
        return -1;
    std::int32_t specific;
    if (!r.header(TAG_INTEGER, n) || !readInteger(r.at(r.pos()), n, specific))
        return -1;
    r.seek(r.pos() + n);
    if (g[2] == 6 && (specific < 17 || specific > 22))
        return -1;
    trap.trapType_ = g[2];
    trap.trapCode_ = specific;

    std::uint32_t ticks;
    if (!r.header(0x43, n) || !readUnsigned(r.at(r.pos()), n, ticks))
        return -1;
    r.seek(r.pos() + n);
    trap.time_.setValue(ticks);

    if (!r.header(TAG_SEQUENCE, n))
        return -1;
    while (!r.atEnd()) {
        std::uint8_t tag = 0;
        const std::uint8_t* content = nullptr;
        std::size_t len = 0;
        bool ok = false;
        const std::uint8_t* oid = nullptr;
        std::size_t oidLen = 0;
        char text[oidTextBuffer];
        std::size_t oidUsed = 0;
        if (!readBinding(r, oid, oidLen, tag, content, len, ok) || !ok ||
            !readOid(oid, oidLen, text, oidUsed))
            return -1;
        std::unique_ptr<SNMPDataType> value = newValueForTag(tag);
        if (!value || !readValueInto(tag, content, len, *value))
            return -1;
        VarBind b;
        setOidText(b.oid_, text, oidUsed);
        b.value_ = std::move(value);
        if (trap.addVarBind(b) != 0)
            return -1;
    }
    return 0;
}

// The BER form of a length.
bool Codec::encodeLength(std::size_t length, std::vector<std::uint8_t>& out)
{
    std::uint8_t buf[4];
    Writer w(buf, sizeof buf);
    w.length(length);
    out.assign(buf, buf + w.size());
    return w.ok();
}

// The BER form of one value.
bool Codec::encodeValue(const SNMPDataType& value, std::vector<std::uint8_t>& out)
{
    std::vector<std::uint8_t> buf(OctetString::maxLength + 16);
    Writer w(buf.data(), buf.size());
    bool ok = putValue(w, value);
    out.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(ok ? w.size() : 0));
    return ok;
}

} // namespace snmp
