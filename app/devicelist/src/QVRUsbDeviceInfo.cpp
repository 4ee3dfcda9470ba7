#include "devicelist/QVRUsbDeviceInfo.h"

#include <algorithm>

#include "devicelist/DeviceIdText.h"
#include "plat/text.h"
#include "plat/usb_ports.h"
#include "uimanager/IUIManagerServices.h"

namespace {

constexpr std::size_t kReplyBytes = 255;
constexpr plat::UsbVendorRequest kStatusRequest{2, 0, 0};
constexpr plat::UsbVendorRequest kExtendedIdRequest{0xE0, 1, 0};

// The full model name: the listed manufacturer, a blank and the record's model.
void setFullModelName(PrinterInfo& record, PrinterInfo& entry)
{
    std::wstring listed;
    IUIManagerServices::Instance()->IsSupportedManufacturer(record.manufacturer, listed);
    std::wstring full;
    IUIManagerServices::Instance()->GetFullModelName(listed + L" " + record.modelname, full,
                                                     record.manufacturer);
    record.fullmodelname = full;
    entry.fullmodelname = full;
}

} // namespace

// A probe on its own record.
QVRUsbDeviceInfo::QVRUsbDeviceInfo() : QVRUsbDeviceInfo(nullptr) {}

// A probe on the caller's entry, or on its own record when none is given.
QVRUsbDeviceInfo::QVRUsbDeviceInfo(PrinterInfo* entry) : m_record(entry ? entry : &m_ownRecord) {}

// An attached entry stays the caller's.
QVRUsbDeviceInfo::~QVRUsbDeviceInfo() = default;

// The identifier text the device gives, at most 255 characters.
int QVRUsbDeviceInfo::GetDeviceID(plat::UsbDevice* handle, std::wstring& id)
{
    if (!handle || !handle->isOpen())
        return 0;
    std::string text;
    if (handle->deviceId(text) != plat::UsbStatus::Ok || text.empty())
        return 0;
    text.resize(std::min(text.size(), kReplyBytes));
    id = plat::fromUtf8(text);
    return 1;
}

// The port list entry whose name is the port's; ports USB100 and USB1000 are two ports.
QVRUsbDeviceInfo::Handle QVRUsbDeviceInfo::GetUSBDevicePath(const std::wstring& model,
                                                            const std::wstring& port, std::wstring& path)
{
    (void)model;
    const std::wstring wanted = plat::toLower(port);
    for (const plat::UsbPrinterPort& p : plat::listUsbPrinterPorts()) {
        if (plat::toLower(p.portName) != wanted)
            continue;
        path = plat::fromUtf8(p.path);
        return plat::openUsbPrinterPort(p);
    }
    return nullptr;
}

// The device on the port and its identifier.
QVRUsbDeviceInfo::Handle QVRUsbDeviceInfo::GetUSBDeviceID(const std::wstring& model, const std::wstring& port,
                                                          std::wstring& id, std::wstring& path)
{
    Handle handle = GetUSBDevicePath(model, port, path);
    if (!handle)
        return nullptr;
    std::wstring read;
    if (!GetDeviceID(handle.get(), read))
        return nullptr;
    id = read;
    return handle;
}

// The status request's first 8 bytes (zeros when it fails); the device is closed.
int QVRUsbDeviceInfo::GetUSBPrinterStatus(Handle& handle, std::uint8_t* raw)
{
    IUIManagerServices::Instance()->WakeUpUSBDevice();
    std::uint8_t bytes[8] = {};
    if (handle) {
        std::uint8_t reply[kReplyBytes] = {};
        std::size_t got = 0;
        if (handle->vendorRequest(kStatusRequest, reply, sizeof reply, got) == plat::UsbStatus::Ok)
            std::copy(reply, reply + 8, bytes);
        handle.reset();
    }
    if (raw)
        std::copy(bytes, bytes + 8, raw);
    const int code = StatusCodeFromByte(bytes[0]);
    return code == 0 ? 5 : code;
}

// Only an identifier with "EXT" is asked; a failed request reads as not read, so the caller keeps
// the identifier it had.
int QVRUsbDeviceInfo::GetExtentedDeviceID(Handle& handle, const std::wstring& id, std::wstring& text)
{
    if (id.find(L"EXT") == std::wstring::npos || !handle)
        return 0;
    std::uint8_t reply[kReplyBytes] = {};
    std::size_t got = 0;
    if (handle->vendorRequest(kExtendedIdRequest, reply, sizeof reply, got) != plat::UsbStatus::Ok ||
        got == 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(reply), got);
    bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
    text = plat::fromUtf8(bytes);
    return 1;
}

// The status of the record's port, 5 when it cannot be opened.
int QVRUsbDeviceInfo::ReadUSBStatus(int* status)
{
    std::wstring path;
    Handle handle = GetUSBDevicePath(m_record->modelname, m_record->portname, path);
    if (!handle) {
        m_statusCode = 5;
        *status = 5;
        m_record->status = 5;
        return 0;
    }
    m_statusCode = GetUSBPrinterStatus(handle, m_record->rawstatus);
    *status = m_statusCode;
    m_record->status = static_cast<std::uint32_t>(m_statusCode);
    return 1;
}

// The full query with the refresh flag, the status read alone without it.
bool QVRUsbDeviceInfo::GetDeviceStatus(int* status, bool refresh)
{
    if (refresh) {
        m_queried = 0;
        PrinterInfo scratch;
        std::int32_t useEntry = 0;
        GetDeviceInfo(&scratch, &useEntry);
    } else if (ReadUSBStatus(status)) {
        m_found = 1;
    }
    if (!m_found)
        return false;
    *status = m_statusCode;
    return true;
}

// Forwards to GetDeviceStatus.
bool QVRUsbDeviceInfo::RefreshStatus(int* status, bool refresh)
{
    return GetDeviceStatus(status, refresh);
}

// Who the device is: the port's identifier, the discovery's ids, extended identifier and status.
bool QVRUsbDeviceInfo::GetDeviceInfo(PrinterInfo* entry, std::int32_t* useEntry)
{
    if (m_queried) {
        *entry = *m_record;
        return m_found != 0;
    }
    const bool intoEntry = useEntry && *useEntry != 0;
    PrinterInfo* target = intoEntry ? entry : m_record;
    std::wstring id, path;
    Handle handle = GetUSBDeviceID(target->modelname, target->portname, id, path);
    bool found = false;
    VeltorFramework::DiscoverySDK::SUSBDeviceInfo info;
    if (!path.empty()) {
        info.setRegistryPath(path);
        info.setDeviceId(id);
        target->isusb = 1;
        m_discovery.findDevice(info);
        found = true;
    }
    if (found) {
        target->serialnumber = info.getSerialNumber();
        target->manufacturer = info.getVendorName();
        target->vendorid = info.getVendorId();
        target->deviceid = info.getDeviceId();
        target->productid = info.getProductId();
        if (!info.getModelName().empty())
            target->modelname = info.getModelName();
        target->isqvrsupported = PrinterInfo::isQVRSupportedDev(target->extdevid) ? 1 : 0;
        if (!intoEntry) {
            if (target->deviceid.empty())
                target->deviceid = id;
            m_record->devicepath = plat::toUtf8(path);
        }
    } else {
        target->status = 5;
    }
    CutSeriesSuffix(target->modelname);
    if (intoEntry)
        *m_record = *entry;
    else
        *entry = *m_record;
    m_queried = 1;
    m_found = found ? 1 : 0;

    if (handle && found) {
        std::wstring extended;
        if (GetExtentedDeviceID(handle, m_record->deviceid, extended)) {
            m_record->extdevid = extended;
            entry->extdevid = extended;
        }
        std::wstring model;
        if (ModelFromDeviceId(m_record->deviceid, model)) {
            m_record->modelname = model;
            entry->modelname = model;
        }
        setFullModelName(*m_record, *entry);
        m_record->isqvrsupported = PrinterInfo::isQVRSupportedDev(m_record->extdevid) ? 1 : 0;
        entry->isqvrsupported = PrinterInfo::isQVRSupportedDev(entry->extdevid) ? 1 : 0;
        m_statusCode = GetUSBPrinterStatus(handle, m_record->rawstatus);
        m_record->status = static_cast<std::uint32_t>(m_statusCode);
        entry->status = m_record->status;
        std::copy(std::begin(m_record->rawstatus), std::end(m_record->rawstatus), entry->rawstatus);
    }
    return m_found != 0;
}

// The record, all but the fields a USB device has no use for.
int QVRUsbDeviceInfo::GetPrinterInfo(PrinterInfo* out)
{
    const PrinterInfo keep = *out;
    *out = *m_record;
    out->statusfetchtick = keep.statusfetchtick;
    out->ipv6absoluteaddr = keep.ipv6absoluteaddr;
    out->macaddress = keep.macaddress;
    out->isipv6 = keep.isipv6;
    out->displayhostname = keep.displayhostname;
    out->bissilentinstall = keep.bissilentinstall;
    return 1;
}
