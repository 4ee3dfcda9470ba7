#include "alertcore/EventExecutive.h"

#include <cstring>

#include "alertcore/FunctionTrace.h"
#include "plat/text.h"
#include "tavrecords/TavRecords.h"

namespace Alert {

namespace {

// The u32 at an offset of the record, little-endian.
std::uint32_t u32At(const std::vector<BYTE>& record, std::size_t offset)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | record[offset + static_cast<std::size_t>(i)];
    return v;
}

} // namespace

// The call stored, then the record and the data bytes.
bool EventExecutive::Event::Initialize(ITavTaskInfo* task, ULONG taskId, ULONG data)
{
    FunctionTrace trace(L"EventExecutive::Event::Initialize");
    task_ = task;
    taskId_ = taskId;
    data_ = data;
    success_ = false;
    if (!GetMonitor())
        return false;
    type_ = TavRecords::MonitorType(record_.data(), static_cast<ULONG>(record_.size())).value_or(0);
    GetMonitorData();
    success_ = true;
    return true;
}

// At least the record's header.
bool EventExecutive::Event::GetMonitor()
{
    FunctionTrace trace(L"EventExecutive::Event::GetMonitor");
    ULONG size = 0;
    record_.assign(kRecordSize, 0);
    if (task_ == nullptr || FAILED(task_->GetMonitor(kRecordSize, record_.data(), &size)) ||
        size < kMinRecordSize || size > kRecordSize) {
        trace.Log(L"EventExecutive::Event::GetMonitor Failed");
        task_ = nullptr;
        return false;
    }
    record_.resize(size);
    return true;
}

// Eight zero bytes first; what the task gives replaces them.
bool EventExecutive::Event::GetMonitorData()
{
    FunctionTrace trace(L"EventExecutive::Event::GetMonitorData");
    std::memset(bytes_, 0, sizeof bytes_);
    hasData_ = true;
    ULONG size = 0;
    BYTE got[8] = {};
    if (task_ == nullptr || FAILED(task_->GetData(sizeof got, got, &size))) {
        trace.Log(L"EventExecutive::Event::GetMonitorData Failed");
        return false;
    }
    std::memcpy(bytes_, got, std::min<ULONG>(size, sizeof got));
    return true;
}

// By the record's type; a short record changes nothing.
bool EventExecutive::Event::GetDevInfo(DEV_INFO& device) const
{
    FunctionTrace trace(L"EventExecutive::Event::GetDevInfo");
    const ULONG size = static_cast<ULONG>(record_.size());
    auto shortRecord = [&trace] {
        trace.Log(L"EventExecutive::Event::GetDevInfo Monitior Size is not enough");
        return false;
    };
    switch (type_) {
    case TAV_MONITOR_TYPE_SPOOLER: {
        trace.Log(L"EventExecutive::Event::GetDevInfo Device is type of Spooler Device");
        auto spooler = TavRecords::ReadSpoolerMonitor(record_.data(), size);
        if (!spooler)
            return shortRecord();
        device.printerName = spooler->printerName;
        device.port = spooler->portName;
        device.sourceKind = 0;
        return true;
    }
    case TAV_MONITOR_TYPE_USB_PRINT: {
        trace.Log(L"EventExecutive::Event::GetDevInfo Device is type of USB Device");
        auto usb = TavRecords::ReadUSBPrintMonitor(record_.data(), size);
        if (!usb)
            return shortRecord();
        device.deviceId = usb->modelName;
        device.port = usb->portName;
        device.productId = device.vendorId = std::to_wstring(static_cast<std::int32_t>(u32At(record_, 32)));
        device.isUSB = 1;
        device.sourceKind = 1;
        device.printerName = device.model = device.deviceId;
        return true;
    }
    case TAV_MONITOR_TYPE_SNMPAGENT: {
        trace.Log(L"EventExecutive::Event::GetDevInfo Device is type of SNMP Device");
        auto snmp = TavRecords::ReadSNMPAgentMonitor(record_.data(), size);
        if (!snmp)
            return shortRecord();
        device.ipAddress = device.printerName = plat::fromUtf8(snmp->address);
        device.isUSB = 0;
        device.sourceKind = 2;
        return true;
    }
    default:
        return true;
    }
}

// The mask byte of a status record.
std::size_t EventExecutive::Event::MaskOffset() const
{
    if (type_ == TAV_MONITOR_TYPE_USB_PRINT && record_.size() > TavRecords::kUSBMaskOffset)
        return TavRecords::kUSBMaskOffset;
    if (type_ == TAV_MONITOR_TYPE_SNMPAGENT && record_.size() > TavRecords::kSNMPMaskOffset)
        return TavRecords::kSNMPMaskOffset;
    return 0;
}

// Bit 0 set while the device is in trouble.
bool EventExecutive::Event::RegisterForInformationStatus(const unsigned char status[8])
{
    FunctionTrace trace(L"EventExecutive::Event::RegisterForInformationStatus");
    if (!success_) {
        trace.Log(L"EventExecutive::Event::RegisterForInformationStatus Failed cause m_bSuccess False");
        return false;
    }
    if (status == nullptr || (status[0] & 0x01) != 0) {
        trace.Log(L"EventExecutive::Event::RegisterForInformationStatus Failed cause this is not Required");
        return false;
    }
    const std::size_t at = MaskOffset();
    if (at == 0) {
        trace.Log(
            L"EventExecutive::Event::RegisterForInformationStatus Failed cause monitor type didnt match");
        return false;
    }
    record_[at] = static_cast<BYTE>(record_[at] | 0x01);
    if (task_ != nullptr)
        task_->SetMonitor(static_cast<ULONG>(record_.size()), record_.data());
    return true;
}

// Bit 0 cleared once the device is back.
bool EventExecutive::Event::UnregisterForInformationStatus(const unsigned char status[8],
                                                           const std::function<void()>& removeDevice)
{
    FunctionTrace trace(L"EventExecutive::Event::UnregisterForInformationStatus");
    if (!success_)
        return false;
    if (status == nullptr || (status[0] & 0x01) == 0) {
        trace.Log(L"EventExecutive::Event::UnregisterForInformationStatus Failed cause this is not Required");
        return false;
    }
    const std::size_t at = MaskOffset();
    if (at == 0) {
        trace.Log(
            L"EventExecutive::Event::UnregisterForInformationStatus Failed cause Monitor type didnt match");
        return false;
    }
    record_[at] = static_cast<BYTE>(record_[at] & 0x06);
    if (task_ != nullptr)
        task_->SetMonitor(static_cast<ULONG>(record_.size()), record_.data());
    if (removeDevice)
        removeDevice();
    return true;
}

// The identity and the bytes.
int EventExecutive::Event::GetAlertXMLNode(DeviceStatusEntry& entry) const
{
    DEV_INFO device;
    GetDevInfo(device);
    entry.device = device;
    if (hasData_)
        std::memcpy(entry.status, bytes_, sizeof bytes_);
    return 1;
}

// Port or address.
std::wstring EventExecutive::DeviceKey(const DEV_INFO& device)
{
    return device.isUSB != 0 ? device.port : device.ipAddress;
}

// Information before warning before error.
void EventExecutive::LevelOf(const unsigned char status[8], std::wstring& level)
{
    if ((status[0] & 0x01) != 0)
        level = L"Info";
    else if ((status[0] & 0x02) != 0)
        level = L"Warning";
    else if ((status[0] & 0x04) != 0)
        level = L"Error";
}

} // namespace Alert
