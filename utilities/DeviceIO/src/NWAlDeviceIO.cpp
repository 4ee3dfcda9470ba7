#include "DeviceIO/NWAlDeviceIO.h"

#include "DevIOTrace.h"
#include "plat/hex.h"
#include "plat/text.h"
#include "snmp/OctetString.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/SnmpErrors.h"
#include "snmp/VarBind.h"

namespace Alert::DevIO {

namespace {
// The error status of an answer that names an object the device does not have.
constexpr int kNoSuchName = 2;
} // namespace

// An empty record and a target that is not aimed yet.
NWAlDeviceIO::NWAlDeviceIO() = default;

// The manager, target and record go with the object.
NWAlDeviceIO::~NWAlDeviceIO() = default;

// The manager as a plain value, the target and the record copied.
NWAlDeviceIO::NWAlDeviceIO(NWAlDeviceIO& other)
    : manager_(other.manager_), target_(other.target_), devInfo_(other.devInfo_)
{
}

// The same as the copy, onto this object.
NWAlDeviceIO& NWAlDeviceIO::operator=(NWAlDeviceIO& other)
{
    if (this != &other) {
        manager_ = other.manager_;
        target_ = other.target_;
        devInfo_ = other.devInfo_;
    }
    return *this;
}

// The record, then the target from its address and community.
long NWAlDeviceIO::Initialize(DEV_INFO info)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO::Initialize");
    devInfo_ = std::move(info);
    target_.setAgentAddress(plat::toCodePage(devInfo_.ipAddress).c_str());
    target_.setReadCommunity(plat::toCodePage(devInfo_.readCommunity).c_str());
    target_.setTimeout(1);
    target_.setRetryCount(0);
    return 0;
}

// The stored record.
long NWAlDeviceIO::GetDevInfo(DEV_INFO& info)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO::GetDevInfo");
    info = devInfo_;
    return 0;
}

// One binding sent; an octet string (or, for get-next, time ticks) read by the form.
long NWAlDeviceIO::Ask(const std::wstring& oid, Form form, std::string& answer, bool* absent)
{
    const std::string text = plat::toCodePage(oid);
    snmp::VarBind bind{snmp::OID(text.c_str())};
    snmp::ReqRespPDU pdu;
    pdu.setVarBindList(&bind, 1);
    const int rc = form == Form::nextText ? manager_.getNext(pdu, target_) : manager_.get(pdu, target_);
    if (absent != nullptr)
        *absent = rc == snmp::SNMP_GET_ERROR && pdu.getErrorStatus() == kNoSuchName;
    if (rc != 0 || pdu.getErrorStatus() != 0 || pdu.getVarBindCount() < 1)
        return kDevIOFailed;
    const snmp::SNMPDataType* value = pdu.getVarBind(0).getValue();
    if (value == nullptr)
        return kDevIOFailed;
    switch (value->getDataType()) {
    case snmp::SNMP_DT_OCTETSTRING: {
        const auto* octets = static_cast<const snmp::OctetString*>(value);
        if (form == Form::nextText) {
            answer = octets->getValue();
            return 0;
        }
        const char* hex = octets->toHexString();
        const std::string all = hex != nullptr ? hex : "";
        if (form == Form::getBytes) {
            std::string bytes;
            if (plat::hexDecode(all, bytes) != std::string::npos)
                return kDevIOFailed;
            answer = std::move(bytes);
            return 0;
        }
        answer = oid == kStatusOid ? all : std::string(octets->getValue());
        return answer.empty() ? kDevIONoValue : 0;
    }
    case snmp::SNMP_DT_TIMETICKS:
        if (form != Form::nextText)
            return kDevIOFailed;
        answer = value->toString();
        return 0;
    default:
        return kDevIOFailed;
    }
}

// Get of the object as text.
long NWAlDeviceIO::GetOIDVal(std::wstring oid, OID_VAL& out)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO::GetOIDVal");
    std::string answer;
    const long rc = Ask(oid, Form::getText, answer);
    if (rc == 0)
        out.value = plat::fromCodePage(answer);
    return rc;
}

// GetNext from the object as text.
long NWAlDeviceIO::GetNext(std::wstring oid, OID_VAL& out)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO::GetNext");
    std::string answer;
    const long rc = Ask(oid, Form::nextText, answer);
    if (rc == 0)
        out.value = plat::fromCodePage(answer);
    return rc;
}

// Get of the object's bytes; kDevIONoValue when the device says it has no such object.
long NWAlDeviceIO::GetOIDBytes(const std::wstring& oid, std::string& bytes)
{
    std::string answer;
    bool absent = false;
    const long rc = Ask(oid, Form::getBytes, answer, &absent);
    if (rc == 0)
        bytes = std::move(answer);
    return rc != 0 && absent ? kDevIONoValue : rc;
}

} // namespace Alert::DevIO
