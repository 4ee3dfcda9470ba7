#include "devicelist/QVRNetDeviceInfo.h"

#include <algorithm>

#include "deviceio/SNMPWrapper.h"
#include "devicelist/DeviceIdText.h"
#include "devicelist/NetworkAddress.h"
#include "plat/trace.h"
#include "uimanager/IUIManagerServices.h"

using namespace VeltorFramework;
using namespace VeltorFramework::SNMPSDK2;

namespace {

// The configured read community, "public" when none is.
std::wstring communityOrPublic()
{
    std::wstring community = IUIManagerServices::Instance()->GetSnmpCommunity();
    return community.empty() ? std::wstring(L"public") : community;
}

// The full model name the OEM description gives for the record's manufacturer and model.
void setFullModelName(PrinterInfo& record, PrinterInfo& entry)
{
    std::wstring text = record.modelname;
    if (text.find(record.manufacturer) == std::wstring::npos) {
        std::wstring listed;
        IUIManagerServices::Instance()->IsSupportedManufacturer(record.manufacturer, listed);
        text = listed + L" " + record.modelname;
    }
    std::wstring full;
    IUIManagerServices::Instance()->GetFullModelName(text, full, record.manufacturer);
    record.fullmodelname = full;
    entry.fullmodelname = full;
}

} // namespace

// A probe on its own record.
QVRNetDeviceInfo::QVRNetDeviceInfo() : QVRNetDeviceInfo(nullptr) {}

// A probe on the caller's entry, or on its own record when none is given.
QVRNetDeviceInfo::QVRNetDeviceInfo(PrinterInfo* entry)
    : m_record(entry ? entry : &m_ownRecord), m_discovery(31, 2)
{
    m_discovery.setCommunity(communityOrPublic());
}

// An attached entry stays the caller's.
QVRNetDeviceInfo::~QVRNetDeviceInfo() = default;

// The full query with the refresh flag, the status read alone without it.
bool QVRNetDeviceInfo::GetDeviceStatus(int* status, bool refresh)
{
    if (refresh) {
        m_queried = 0;
        PrinterInfo scratch;
        std::int32_t useEntry = 0;
        GetDeviceInfo(&scratch, &useEntry);
    } else {
        GetStatusFromExtDevice(m_record);
    }
    *status = static_cast<int>(m_record->status);
    return *status >= 2 && *status <= 5;
}

// Forwards to GetDeviceStatus.
bool QVRNetDeviceInfo::RefreshStatus(int* status, bool refresh)
{
    return GetDeviceStatus(status, refresh);
}

// The status object's 8 bytes, decoded from the first.
bool QVRNetDeviceInfo::getStatusFromDevice(PrinterInfo* entry)
{
    SNMPWrapper snmp;
    snmp.SetDevice(entry->ipaddress);
    SSNMPOid oid;
    SSNMPOid::FromString(SNMPWrapper::kStatusOid, oid);
    SSNMPValue value;
    if (!snmp.GetOID(oid, value)) {
        entry->status = 5;
        return false;
    }
    if (!value.isValid())
        return false;
    SByteRange bytes = value.toByteRange();
    if (bytes.empty())
        return false;
    for (std::size_t i = 0; i < sizeof entry->rawstatus; ++i)
        entry->rawstatus[i] = i < bytes.length ? bytes.data[i] : 0;
    if (const int code = StatusCodeFromByte(entry->rawstatus[0]); code != 0)
        entry->status = static_cast<std::uint32_t>(code);
    else if (entry->status == 5)
        entry->status = 2; // it answered, with no state bit: not "no answer"
    plat::trace(L"'Device with IP " + entry->ipaddress + L" is CONNECTED'.");
    return true;
}

// One attempt.
bool QVRNetDeviceInfo::GetStatusFromExtDevice(PrinterInfo* entry)
{
    return getStatusFromDevice(entry);
}

// The extended identifier text, one attempt.
std::wstring QVRNetDeviceInfo::getExtDeviceId()
{
    SNMPWrapper snmp;
    snmp.SetDevice(m_record->ipaddress);
    SSNMPOid oid;
    SSNMPOid::FromString(kExtDeviceIdOid, oid);
    SSNMPValue value;
    if (!snmp.GetOID(oid, value) || !value.isValid())
        return {};
    return value.toString();
}

// Who the device is: discovery, extended identifier, status, model from the identifier.
bool QVRNetDeviceInfo::GetDeviceInfo(PrinterInfo* entry, std::int32_t* useEntry)
{
    const bool intoEntry = useEntry && *useEntry != 0;
    PrinterInfo* target = intoEntry ? entry : m_record;
    DiscoverySDK::SNetDeviceInfo info;
    if (target->ipaddress.empty())
        return false;
    info.setIpAddress(target->ipaddress);
    if (target == m_record)
        info.setModelName(m_record->modelname);
    if (m_queried) {
        *entry = *m_record;
        return m_found != 0;
    }
    info.setTimeout(1000);
    info.setWriteTimeout(200);
    info.setReadTimeout(200);
    info.setWriteReadInterval(100);
    const std::wstring address = info.getIpAddress();
    m_discovery.setProtocol(IsIPv6Text(address) ? 1 : 0);
    bool found = false;
    if (!address.empty() && m_discovery.findDeviceByIP(address, info, 1))
        found = m_discovery.findDeviceByIP(address, info, DiscoverySDK::SNetDiscovery::kFullQuery);
    m_queried = 1;
    m_found = found ? 1 : 0;

    if (found) {
        entry->isinfoavailable = 1;
        entry->manufacturer = info.getVendorName();
        entry->modelname = info.getModelName();
        entry->serialnumber = info.getSerialNumber();
        entry->isusb = 0;
        entry->ipaddress = info.getIpAddress();
        entry->deviceid = info.getDeviceId();
        entry->extdevid = getExtDeviceId();
        std::wstring mac = info.getMacAddress();
        mac.erase(std::remove(mac.begin(), mac.end(), L' '), mac.end());
        entry->macaddress = mac;
        entry->isqvrsupported = PrinterInfo::isQVRSupportedDev(entry->extdevid) ? 1 : 0;
        if (!intoEntry) {
            GetStatusFromExtDevice(m_record);
            const PrinterInfo& r = *m_record;
            std::copy(std::begin(r.rawstatus), std::end(r.rawstatus), entry->rawstatus);
            entry->status = r.status;
            entry->caps = r.caps;
            entry->productid = r.productid;
            entry->vendorid = r.vendorid;
            entry->bisfromspooler = r.bisfromspooler;
            entry->bissilentinstall = r.bissilentinstall;
            entry->uniqueid = r.uniqueid;
            entry->printername = r.printername;
            entry->hostname = r.hostname;
            entry->ipv6absoluteaddr = r.ipv6absoluteaddr;
            entry->macaddress = r.macaddress;
            entry->fullmodelname = r.fullmodelname;
            entry->entryword1 = r.entryword1;
            entry->entryword2 = r.entryword2;
            entry->entryword3 = r.entryword3;
            entry->scrprt_taskid = r.scrprt_taskid;
            entry->drivername = r.drivername;
            entry->selectedmark = r.selectedmark;
            entry->isipv6 = r.isipv6;
            entry->displayhostname = r.displayhostname;
            *m_record = *entry;
        } else {
            GetStatusFromExtDevice(entry);
            *m_record = *entry;
        }
    } else {
        entry->status = 5;
        m_record->status = 5;
        if (!intoEntry)
            *entry = *m_record;
    }

    std::wstring model;
    if (ModelFromDeviceId(m_record->deviceid, model)) {
        entry->modelname = model;
        m_record->modelname = model;
    }
    setFullModelName(*m_record, *entry);
    return m_found != 0;
}

// The record, all but its status-fetch time.
int QVRNetDeviceInfo::GetPrinterInfo(PrinterInfo* out)
{
    const std::uint32_t tick = out->statusfetchtick;
    *out = *m_record;
    out->statusfetchtick = tick;
    return 1;
}
