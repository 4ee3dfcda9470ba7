// The get-next, hardware-address and printer-check handlers.
#include "snmp/SSNMPResultHandlers.h"

namespace VeltorFramework::SNMPSDK2 {

const SSNMPOid& printerMibOid()
{
    static const SSNMPOid oid{1, 3, 6, 1, 2, 1, 43};
    return oid;
}

const SSNMPOid& ifPhysAddressOid()
{
    static const SSNMPOid oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 6};
    return oid;
}

// ---- get-next ----

SSNMPSimpleGetNextHandler::SSNMPSimpleGetNextHandler(const SSNMPOid* oids, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        slots_.push_back(Slot{oids[i], true, false, SSNMPValue()});
}

SSNMPSimpleGetNextHandler::SSNMPSimpleGetNextHandler(const SSNMPOid& oid)
{
    slots_.push_back(Slot{oid, true, false, SSNMPValue()});
}

void SSNMPSimpleGetNextHandler::request(SSNMPRequestMultiplexor& multiplexor)
{
    std::vector<SSNMPOid> oids;
    inFlight_.clear();
    for (unsigned i = 0; i < slots_.size(); ++i)
        if (slots_[i].asked && !slots_[i].answered) {
            oids.push_back(slots_[i].oid);
            inFlight_.push_back(i);
        }
    if (!oids.empty())
        multiplexor.addSimpleRequest(oids, this);
}

void SSNMPSimpleGetNextHandler::onVarBinds(void*, SSNMPVarBindList::iterator first, SSNMPVarBindList::iterator last)
{
    std::size_t i = 0;
    for (auto it = first; it != last && i < inFlight_.size(); ++it, ++i) {
        Slot& s = slots_[inFlight_[i]];
        if (it->first.startsWith(s.oid)) {
            s.value = it->second;
            s.answered = true;
        }
    }
}

void SSNMPSimpleGetNextHandler::onError(void* tag, SSNMPPDU::ErrorStatus, const SSNMPOid& failedOid)
{
    for (unsigned i : inFlight_) {
        if (slots_[i].asked && !slots_[i].answered && slots_[i].oid == failedOid) {
            slots_[i].asked = false;
            if (tag)
                request(*static_cast<SSNMPRequestMultiplexor*>(tag));
            return;
        }
    }
}

std::vector<SSNMPValue> SSNMPSimpleGetNextHandler::values() const
{
    std::vector<SSNMPValue> out;
    for (const Slot& s : slots_)
        if (s.answered)
            out.push_back(s.value);
    return out;
}

const SSNMPValue* SSNMPSimpleGetNextHandler::valueOf(unsigned i) const
{
    return i < slots_.size() && slots_[i].answered ? &slots_[i].value : nullptr;
}

// ---- hardware address ----

SWString SSNMPMACAddressHandler::format(const SSNMPValue& value)
{
    SWString out;
    if (value.getType() != SSNMPValue::TypeOctetString && value.getType() != SSNMPValue::TypeBitString)
        return out;
    Common::SConstByteRange r = value.toByteRange();
    if (r.length != 6 || !r.data)
        return out;
    static const wchar_t digits[] = L"0123456789ABCDEF";
    wchar_t text[18];
    const auto* b = static_cast<const unsigned char*>(r.data);
    for (int i = 0; i < 6; ++i) {
        text[i * 3] = digits[b[i] >> 4];
        text[i * 3 + 1] = digits[b[i] & 15];
        text[i * 3 + 2] = L' ';
    }
    out.assign(text, 17);
    return out;
}

bool SSNMPMACAddressHandler::onRow(void*, const SSNMPOid&, const SSNMPTableRow& row)
{
    auto it = row.find(ifPhysAddressOid());
    if (it == row.end())
        return false;
    mac_ = format(it->second);
    return !mac_.empty();
}

// ---- printer check ----

void SSNMPPrinterCheckHandler::onVarBinds(void*, SSNMPVarBindList::iterator first, SSNMPVarBindList::iterator last)
{
    if (first == last || !first->first.startsWith(printerMibOid()) || first->second.isException())
        printer_ = false;
}

} // namespace VeltorFramework::SNMPSDK2
