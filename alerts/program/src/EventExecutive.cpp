#include "alertcore/EventExecutive.h"

#include <cstring>
#include <filesystem>

#include <OEMFramework/COEMManager.h>

#include "alertbase/FunctionTrace.h"
#include "alertcore/AlertWindowInfo.h"
#include "alertcore/DeviceIO_Helper.h"
#include "alertcore/NWAlDeviceIO2.h"
#include "alertcore/QVRDeviceFileMgr.h"
#include "alertcore/StatusInfoDecoder.h"
#include "alertcore/USBAlDeviceIO.h"
#include "common/FileUtil.h"
#include "deviceio/SnmpCommunityStore.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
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

// Every ";" removed.
std::wstring withoutSemicolons(std::wstring text)
{
    std::erase(text, L';');
    return text;
}

// The model part of a device's description: a leading maker's name of the OEM file, with its blank,
// dropped, and no semicolons.
std::wstring modelOfDescription(const std::wstring& description)
{
    COEMManager oem;
    std::vector<std::wstring> makers;
    oem.GetManufacturerList(makers);
    std::wstring own;
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.name", own);
    makers.push_back(own);
    for (const std::wstring& maker : makers)
        if (!maker.empty() && description.size() > maker.size() + 1 &&
            description.compare(0, maker.size(), maker) == 0 && description[maker.size()] == L' ')
            return withoutSemicolons(description.substr(maker.size() + 1));
    return withoutSemicolons(description);
}

// Whether the type's first word is the wanted one (" WARNING", " ERROR", " Info") without regard
// to case: the decoder writes a word and a blank per level bit, information first.
bool typeIs(const std::wstring& type, const std::wstring& wanted)
{
    const std::size_t begin = type.find_first_not_of(L' ');
    if (begin == std::wstring::npos)
        return false;
    const std::size_t end = type.find(L' ', begin);
    const std::wstring word =
        type.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
    return plat::toLowerAscii(word) == plat::toLowerAscii(wanted.substr(1));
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
        device.portName = spooler->portName;
        device.auxValue = 0;
        return true;
    }
    case TAV_MONITOR_TYPE_USB_PRINT: {
        trace.Log(L"EventExecutive::Event::GetDevInfo Device is type of USB Device");
        auto usb = TavRecords::ReadUSBPrintMonitor(record_.data(), size);
        if (!usb)
            return shortRecord();
        device.auxText7 = usb->modelName;
        device.portName = usb->portName;
        device.auxText0 = device.auxText1 = std::to_wstring(static_cast<std::int32_t>(u32At(record_, 32)));
        device.connectionType = 1;
        device.auxValue = 1;
        device.printerName = device.modelName = device.auxText7;
        return true;
    }
    case TAV_MONITOR_TYPE_SNMPAGENT: {
        trace.Log(L"EventExecutive::Event::GetDevInfo Device is type of SNMP Device");
        auto snmp = TavRecords::ReadSNMPAgentMonitor(record_.data(), size);
        if (!snmp)
            return shortRecord();
        device.ipAddress = device.printerName = plat::fromUtf8(snmp->address);
        device.connectionType = 0;
        device.auxValue = 2;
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

// The event, its identity, then the device itself.
int EventExecutive::Initialize(Event event, bool identityOnly)
{
    FunctionTrace trace(L"EventExecutive::Initialize");
    {
        std::lock_guard hold(lock_);
        trace.Log(L"EventExecutive::Initialize ScopedLock");
        event_ = std::move(event);
    }
    const bool identity = event_.GetDevInfo(device_);
    if (identityOnly)
        return identity ? 1 : 0;
    switch (device_.auxValue) {
    case 0: {
        if (device_.portName.empty())
            DeviceIO_Helper::GetPortNameByPrinterName(device_.printerName, device_.portName);
        PORT_TYPE type = PORT_TYPE_OTHER;
        if (DeviceIO_Helper::GetPortType(device_.portName, type) != 0)
            type = PORT_TYPE_OTHER;
        kind_ = type == PORT_TYPE_USB ? kUsb : type == PORT_TYPE_NETWORK ? kNetwork : kOther;
        break;
    }
    case 1:
        kind_ = kUsb;
        break;
    case 2:
        device_.portName = device_.printerName;
        kind_ = kNetwork;
        break;
    default:
        kind_ = kOther;
        break;
    }
    if (kind_ == kUsb) {
        USBAlDeviceIO usb;
        const long opened = device_.auxValue == 1 ? usb.OpenByPort(device_.portName)
                                                  : usb.OpenByPrinterName(device_.printerName);
        if (opened != 0)
            trace.Log(L"EventExecutive::Initialize OpenDevice Failed");
        device_.connectionType = 1;
        std::wstring id;
        std::wstring ext;
        if (opened == 0 && usb.GetDeviceID(id) == 0 && !id.empty())
            device_.auxText7 = id;
        if (opened == 0 && usb.GetDeviceExtID(ext) == 0 && !ext.empty())
            device_.auxText8 = ext;
        std::wstring model;
        if (DeviceIO_Helper::GetModelName(device_.auxText7, model) == 0 && !model.empty())
            device_.modelName = model;
        if (helper_.Initialize(device_) != 1)
            trace.Log(L"EventExecutive::Initialize SMHelper::Initialize Failed");
    } else if (kind_ == kNetwork) {
        device_.readCommunity = StoredSnmpCommunity();
        if (device_.readCommunity.empty())
            device_.readCommunity = L"public";
        if (device_.ipAddress.empty())
            DeviceIO_Helper::GetIpAddrFromPortNm(device_.portName, device_.ipAddress);
        session_.Initialize(device_);
        device_.connectionType = 0;
        NWAlDeviceIO2 io;
        io.Initialize(device_);
        std::wstring model;
        std::wstring id;
        if (io.GetDeviceID(id) == 0 && DeviceIO_Helper::GetModelName(id, model) == 0 && !model.empty())
            device_.modelName = model;
        // A device without the device-ID object: its model from the description it answers.
        std::wstring description;
        if (device_.modelName.empty() && io.GetFullModelName(description) == 0 && !description.empty() &&
            DeviceIO_Helper::GetModelName(L"MDL:" + modelOfDescription(description) + L";", model) == 0 &&
            !model.empty())
            device_.modelName = model;
        if (helper_.Initialize(device_) != 1)
            trace.Log(L"EventExecutive::Initialize SMHelper Initialize Failed");
    }
    return 1;
}

// A copy of the event, taken under the lock.
EventExecutive::Event EventExecutive::CurrentEvent()
{
    std::lock_guard hold(lock_);
    return event_;
}

// The bytes of a USB device (by port or printer name) or of a network one; an unanswered status
// read is a failure, never eight zero bytes.
bool EventExecutive::ReadStatus(const DEV_INFO& device, bool usb, bool byPort, unsigned char status[8])
{
    FunctionTrace trace(L"EventExecutive::GetNewState");
    if (usb) {
        trace.Log(L"EventExecutive::GetNewState Device is type of USB Device");
        USBAlDeviceIO2 io;
        const long opened =
            byPort ? io.OpenByPort(device.portName) : io.OpenByPrinterName(device.printerName);
        if (opened != 0) {
            trace.Log(L"EventExecutive::GetNewState OpenDevice Failed");
            return false;
        }
        return io.GetDevStatus(status) == 0;
    }
    trace.Log(L"EventExecutive::GetNewState Device is type of TCP_IP Device");
    NWAlDeviceIO2 io;
    io.Initialize(device);
    if (io.GetStatus(status) != 0) {
        trace.Log(L"EventExecutive::GetNewState OpenDevice Failed");
        return false;
    }
    return true;
}

// The own device by its kind.
bool EventExecutive::GetNewState(std::wstring& statusString, unsigned char status[8], std::wstring& level)
{
    if (kind_ != kUsb && kind_ != kNetwork) {
        plat::trace(L"EventExecutive::GetNewState Failed ,Device type is unknown");
        return false;
    }
    if (!ReadStatus(device_, kind_ == kUsb, device_.auxValue == 1, status))
        return false;
    LevelOf(status, level);
    helper_.GetStatusString(status, statusString);
    return true;
}

// A given device by its USB flag (opened by its port).
bool EventExecutive::GetNewState(std::wstring& statusString, std::wstring& level, unsigned char status[8],
                                 DEV_INFO device)
{
    if (!ReadStatus(device, device.connectionType != 0, true, status))
        return false;
    LevelOf(status, level);
    helper_.GetStatusString(status, statusString);
    return true;
}

// The type decoded from the state read now, and the low-toner mark of the matched entry.
bool EventExecutive::StatusType(std::wstring& type, int& lowToner)
{
    SMXMLHelper helper;
    helper.Initialize(device_);
    unsigned char status[8] = {};
    std::wstring text;
    std::wstring level;
    if (!GetNewState(text, status, level))
        return false;
    std::wstring own;
    helper.GetStatusString(status, own);
    lowToner = helper.LowToner();
    StatusInfoDecoder(status).DecodeStatusType(type);
    return true;
}

// " WARNING" or low toner.
bool EventExecutive::IsWarningState()
{
    FunctionTrace trace(L"EventExecutive::IsWarningState");
    std::wstring type;
    int lowToner = 0;
    if (!StatusType(type, lowToner))
        return false;
    return typeIs(type, L" WARNING") || lowToner != 0;
}

// " ERROR".
bool EventExecutive::IsErrorState()
{
    FunctionTrace trace(L"EventExecutive::IsErrorState");
    std::wstring type;
    int lowToner = 0;
    return StatusType(type, lowToner) && typeIs(type, L" ERROR");
}

// " Info"; a device that cannot be read counts as information.
bool EventExecutive::IsInfoState()
{
    FunctionTrace trace(L"EventExecutive::IsInfoState");
    std::wstring type;
    int lowToner = 0;
    if (!StatusType(type, lowToner))
        return true;
    return typeIs(type, L" Info");
}

// The event's entry, its status string for a status task, and its display name.
int EventExecutive::GetAlertXMLNode(const Event& event, DeviceStatusEntry& entry)
{
    FunctionTrace trace(L"EventExecutive::GetAlertXMLNode");
    event.GetAlertXMLNode(entry);
    if (entry.device.auxValue == 1 || entry.device.auxValue == 2)
        helper_.GetStatusString(entry.status, entry.statusText);
    FillDisplayName(entry);
    return 1;
}

namespace {

// The saved devices at the device's port (USB) or address, in the list's order; the values are
// compared, never written into the query.
std::vector<xmlNode*> savedEntries(const plat::xml::ParseResult& config, const DEV_INFO& device)
{
    std::vector<xmlNode*> found;
    if (!config.doc)
        return found;
    const bool usb = device.connectionType != 0;
    const std::string key = plat::toUtf8(usb ? device.portName : device.ipAddress);
    if (key.empty())
        return found;
    for (xmlNode* printer :
         plat::xml::selectAll(config.doc.get(), "/QVRConfig/section[@id='UI']/devicelist/printerinfo"))
        if (plat::xml::attributeOr(printer, usb ? "portname" : "ipaddress") == key)
            found.push_back(printer);
    return found;
}

// The user's configuration file, where the saved device list is.
plat::xml::ParseResult savedList()
{
    return plat::xml::parseFile(plat::toPath(FileUtil::GetAllUsersFolder()) / "Config.xml");
}

// The name the saved list gives the device at its address or port; empty when it has none.
std::wstring savedDeviceName(const DEV_INFO& device)
{
    const plat::xml::ParseResult config = savedList();
    for (xmlNode* printer : savedEntries(config, device)) {
        std::wstring name = withoutSemicolons(plat::fromUtf8(plat::xml::attributeOr(printer, "printername")));
        if (!name.empty())
            return name;
    }
    return {};
}

} // namespace

// The model's full name from the saved device list, else from the device; the device's own name
// as the saved list names the device at its address or port, else its printer's (a queue).
void EventExecutive::FillDisplayName(DeviceStatusEntry& entry)
{
    FunctionTrace trace(L"EventExecutive::FillDisplayName");
    const std::wstring saved = savedDeviceName(entry.device);
    if (!saved.empty())
        entry.deviceName = saved;
    else if (entry.device.printerName != DeviceKey(entry.device))
        entry.deviceName = withoutSemicolons(entry.device.printerName);
    if (!entry.device.modelName.empty()) {
        std::wstring name;
        GetFullModelNameFromConfig(entry, name);
        entry.displayName = name;
        // The model as the device gives it, when the saved list has no full name of it.
        if (entry.device.preferredModelName.empty())
            entry.device.preferredModelName = entry.device.modelName;
        return;
    }
    if (entry.device.connectionType != 0)
        return;
    NWAlDeviceIO2 io;
    io.Initialize(entry.device);
    std::wstring full;
    io.GetFullModelName(full);
    if (full.empty()) {
        std::wstring id;
        std::wstring model;
        io.GetDeviceID(id);
        DeviceIO_Helper::GetModelName(id, model);
        entry.device.modelName = model;
        full = model;
        COEMManager oem;
        std::wstring listed;
        if (oem.IsSupportedManufacturer(full, listed) != 0) {
            std::wstring maker;
            oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.name", maker);
            full = maker + L" " + full;
        }
        std::wstring named;
        oem.GetFullModelName(full, named);
        if (!named.empty())
            full = named;
    }
    entry.device.preferredModelName = withoutSemicolons(full);
    entry.displayName = entry.device.preferredModelName;
}

// The first saved printer whose port (USB) or address matches exactly and whose model name holds
// the entry's model.
void EventExecutive::GetFullModelNameFromConfig(DeviceStatusEntry& entry, std::wstring& name)
{
    plat::trace(L"[QVR.Alert] +EventExecutive::GetFullModelNameFromConfig()");
    entry.device.modelName = withoutSemicolons(entry.device.modelName);
    const plat::xml::ParseResult config = savedList();
    const std::string model = plat::toUtf8(entry.device.modelName);
    for (xmlNode* printer : savedEntries(config, entry.device)) {
        if (plat::xml::attributeOr(printer, "modelname").find(model) == std::string::npos)
            continue;
        if (entry.deviceName.empty())
            entry.deviceName = withoutSemicolons(plat::fromUtf8(plat::xml::attributeOr(printer, "printername")));
        const std::wstring full = plat::fromUtf8(plat::xml::attributeOr(printer, "fullmodelname"));
        entry.device.preferredModelName = full;
        if (!full.empty()) {
            name = full;
        } else {
            plat::trace(L"[QVR.Alert] fullmodelname is empty, taking printer name");
            name = plat::fromUtf8(plat::xml::attributeOr(printer, "printername"));
        }
        return;
    }
}

// The spooler's queue first, then the device's own table.
bool EventExecutive::isJobInJobTable()
{
    FunctionTrace trace(L"EventExecutive::isJobInJobTable");
    if (device_.connectionType != 0) {
        if (DeviceIO_Helper::isSplJobTableEmpty(device_.printerName) != 1)
            return true;
        USBAlDeviceIO2 io;
        const long opened = device_.auxValue == 1 ? io.OpenByPort(device_.portName)
                                                  : io.OpenByPrinterName(device_.printerName);
        return opened == 0 && io.isPrinterJobTableEmpty() == 0;
    }
    if (DeviceIO_Helper::isSplJobTableEmpty(device_.printerName) != 1)
        return true;
    trace.Log(L"EventExecutive::isJobInJobTable - Spooler Job table empty ");
    NWAlDeviceIO2 io;
    io.Initialize(device_);
    return io.isPrinterJobTableEmpty() == 0;
}

// The state read now, the picture and the level.
int EventExecutive::GetXMLInfo(AlertWindowInfo& info)
{
    FunctionTrace trace(L"EventExecutive::GetXMLInfo");
    unsigned char status[8] = {};
    std::wstring level;
    std::wstring text;
    const bool got = GetNewState(text, status, level);
    trace.Log(got ? L"EventExecutive::GetXMLInfo Device State got changed"
                  : L"EventExecutive::GetXMLInfo Probably device is not available/Connected");
    QVRDeviceFileMgr files;
    files.Initialize(device_);
    info.Fill(device_, got, status, level, text, files.GetDeviceImageFile());
    return 1;
}

// Port or address.
std::wstring EventExecutive::DeviceKey(const DEV_INFO& device)
{
    return device.connectionType != 0 ? device.portName : device.ipAddress;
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
