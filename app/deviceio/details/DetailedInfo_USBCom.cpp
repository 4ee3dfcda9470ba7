#include "DetailedInfo_USBCom.h"

#include "DetailedInfo_NWCom.h"
#include "TonerTableReader.h"
#include "common/FileUtil.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "deviceio/DeviceDataCache.h"
#include "plat/text.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace QVR::DetailInfo {

namespace {

constexpr const wchar_t* kTrayOrder[] = {L"Tray 1", L"Tray 2",  L"Tray 3",       L"Tray 4",
                                         L"Tray 5", L"MP Tray", L"Manual Feeder"};
constexpr int kNotReachable = 5;

// The network texts by command, as positions of the nine strings.
int networkField(const std::wstring& command)
{
    static const std::map<std::wstring, int> fields = {
        {L"NetworkInfo/IPVADD", 0},       {L"NetworkInfo/SubnetMask", 1}, {L"NetworkInfo/DefaultGateway", 2},
        {L"NetworkInfo/IPConfigured", 3}, {L"NetworkInfo/Stateless", 4},  {L"NetworkInfo/HWADDR", 6},
        {L"NetworkInfo/LinkSpeed", 7}};
    auto it = fields.find(command);
    return it == fields.end() ? -1 : it->second;
}

} // namespace

// Creates the status-monitor cache folder; the document text starts as its path.
DetailedInfo_USBCom::DetailedInfo_USBCom()
{
    std::filesystem::path folder = std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "SM";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    m_document = plat::fromUtf8(folder.string()) + L"/";
}

DetailedInfo_USBCom::~DetailedInfo_USBCom() = default;

// The 25 commands and their handlers.
const std::map<std::wstring, DetailedInfo_USBCom::Handler>& DetailedInfo_USBCom::CommandTable()
{
    using C = DetailedInfo_USBCom;
    static const std::map<std::wstring, Handler> table = {
        {L"PrinterInfo/Image", &C::OnImage},
        {L"PrinterInfo/Model", &C::OnModel},
        {L"PrinterInfo/Status", &C::OnStatus},
        {L"PrinterInfo/Port", &C::OnPort},
        {L"NetworkInfo/PrinterName", &C::OnPrinterName},
        {L"NetworkInfo/PrinterLocation", &C::OnPrinterLocation},
        {L"NetworkInfo/IPVADD", &C::OnNetworkInfo},
        {L"NetworkInfo/SubnetMask", &C::OnNetworkInfo},
        {L"NetworkInfo/DefaultGateway", &C::OnNetworkInfo},
        {L"NetworkInfo/IPConfigured", &C::OnNetworkInfo},
        {L"NetworkInfo/Stateless", &C::OnNetworkInfo},
        {L"NetworkInfo/HWADDR", &C::OnNetworkInfo},
        {L"NetworkInfo/LinkSpeed", &C::OnNetworkInfo},
        {L"TonerInfo/Name", &C::OnTonerName},
        {L"TonerInfo/ID", &C::OnTonerID},
        {L"TonerInfo/Percentage", &C::OnTonerPercentage},
        {L"TonerInfo/Pages", &C::OnTonerPages},
        {L"TrayInfo/Supported", nullptr},
        {L"TrayInfo/Name", &C::OnTrayName},
        {L"TrayInfo/Type", &C::OnTrayType},
        {L"TrayInfo/Size", &C::OnTraySize},
        {L"PaperInfo/Input", &C::OnTrayName},
        {L"PaperInfo/Capacity", &C::OnPaperCapacity},
        {L"PaperInfo/Size", &C::OnTraySize},
        {L"PaperInfo/Level", &C::OnPaperLevel},
    };
    return table;
}

// Looks the command up and runs its handler.
int DetailedInfo_USBCom::Dispatch(const std::wstring& command, int unused, void* out)
{
    (void)unused;
    auto it = CommandTable().find(command);
    if (it == CommandTable().end() || !out)
        return 0;
    if (command == L"TrayInfo/Supported")
        return OnTraySupported(*static_cast<std::int32_t*>(out)) ? 1 : 0;
    return (this->*(it->second))(command, *static_cast<DetailResults*>(out)) ? 1 : 0;
}

// Copies the record and prepares the USB device, the reader and (unless kept) the tables.
int DetailedInfo_USBCom::SetDeviceInfo(const DeviceData& record, bool keepTables)
{
    FunctionTrace ft(g_pLogger, &g_logCompDetailedInfo, L"DetailedInfo_USBCom::SetDeviceInfo");
    m_device = record;
    if (record.status == kNotReachable)
        return 0;
    m_usb.Initialize(QVR::DeviceIO::QVRUSBDevInfo(record.vendorid, record.productid, record.modelname));
    m_reader.SetCacheDeviceFromRecord(record);
    if (!keepTables) {
        RefreshTrays();
        ResetNetworkInfo();
    }
    return 1;
}

// The command's results; "TrayInfo/Supported" is no results command.
bool DetailedInfo_USBCom::ExecuteCmd(const std::wstring& command, DetailResults* results)
{
    FunctionTrace ft(g_pLogger, &g_logCompDetailedInfo, L"DetailedInfo_USBCom::ExecuteCmd");
    if (m_device.status == kNotReachable || !results || command == L"TrayInfo/Supported")
        return false;
    return Dispatch(command, 0, results) != 0 && !results->empty();
}

// The record's stored status bytes.
int DetailedInfo_USBCom::GetStatusBytes(std::uint8_t* out, int length)
{
    if (!out)
        return 0;
    std::uint8_t stored[8];
    StoredStatusBytes(m_device, stored);
    std::memcpy(out, stored, static_cast<std::size_t>(std::clamp(length, 0, 8)));
    return 1;
}

// Reads the trays when the record says the device reports them.
void DetailedInfo_USBCom::RefreshTrays()
{
    m_sizeType.clear();
    m_capacity.clear();
    m_traysSupported = true;
    if (m_device.devicecaps.bistrayinfo) {
        m_usb.GetTrayInformation(m_sizeType, m_capacity, m_traysSupported, m_reader.GetPaperSizeTable());
    } else {
        m_traysSupported = false;
    }
}

// "Not Available" in every network text but the sixth.
void DetailedInfo_USBCom::ResetNetworkInfo()
{
    for (std::wstring& s : m_network)
        s = L"Not Available";
    m_network[5].clear();
}

// Replaces the tray maps.
void DetailedInfo_USBCom::SetTrays(const QVR::DeviceIO::TrayMediaMap& sizeType,
                                   const QVR::DeviceIO::TrayCapacityMap& capacity)
{
    m_sizeType = sizeType;
    m_capacity = capacity;
}

// The device picture's path.
bool DetailedInfo_USBCom::OnImage(const std::wstring& command, DetailResults& r)
{
    QVR::DeviceIO::DeviceDataCache cache;
    cache.SetDevice(m_device);
    std::uint32_t silent = 0;
    InsertText(r, command, cache.GetDeviceImage(silent));
    return true;
}

// The full model name.
bool DetailedInfo_USBCom::OnModel(const std::wstring& command, DetailResults& r)
{
    InsertText(r, command, m_device.fullmodelname);
    return true;
}

// The 8 status bytes read now; nothing when the device gave none.
bool DetailedInfo_USBCom::OnStatus(const std::wstring& command, DetailResults& r)
{
    DeviceStatusBytes status{};
    if (!m_usb.ReadDeviceStatus(status))
        return false;
    r[command] = VeltorFramework::SNMPSDK::SSNMPOidValue(command, status.data(), status.size());
    return true;
}

// The port name.
bool DetailedInfo_USBCom::OnPort(const std::wstring& command, DetailResults& r)
{
    InsertText(r, command, m_device.portname);
    return true;
}

// A USB device has no network printer name.
bool DetailedInfo_USBCom::OnPrinterName(const std::wstring& command, DetailResults& r)
{
    InsertText(r, command, L"Not Available");
    return true;
}

// Nor a location.
bool DetailedInfo_USBCom::OnPrinterLocation(const std::wstring& command, DetailResults& r)
{
    InsertText(r, command, L"");
    return true;
}

// One of the network texts.
bool DetailedInfo_USBCom::OnNetworkInfo(const std::wstring& command, DetailResults& r)
{
    int field = networkField(command);
    if (field < 0)
        return false;
    InsertText(r, command, m_network[field]);
    return true;
}

// (colour -> colour).
bool DetailedInfo_USBCom::OnTonerName(const std::wstring& command, DetailResults& r)
{
    (void)command;
    m_document = m_reader.GetCachedStatusXml();
    return TonerTableReader::InsertNames(m_document, false, r);
}

// (colour -> toner ID).
bool DetailedInfo_USBCom::OnTonerID(const std::wstring& command, DetailResults& r)
{
    (void)command;
    m_document = m_reader.GetCachedStatusXml();
    return TonerTableReader::InsertNames(m_document, true, r);
}

// Status bytes 4 to 7 per toner colour; nothing when the status read fails.
bool DetailedInfo_USBCom::OnTonerPercentage(const std::wstring& command, DetailResults& r)
{
    (void)command;
    DeviceStatusBytes status{};
    if (!m_usb.ReadDeviceStatus(status))
        return false;
    m_document = m_reader.GetCachedStatusXml();
    return TonerTableReader::InsertLevels(m_document, status.data(), status.size(), r);
}

// "NA" for each of the first four colours.
bool DetailedInfo_USBCom::OnTonerPages(const std::wstring& command, DetailResults& r)
{
    (void)command;
    m_document = m_reader.GetCachedStatusXml();
    return TonerTableReader::InsertPages(m_document, r);
}

// Field 0 the tray name, 1 the paper size, 2 the tray type.
void DetailedInfo_USBCom::FixedOrderTrays(const wchar_t* prefix, int field, DetailResults& r)
{
    int n = 0;
    for (const wchar_t* tray : kTrayOrder) {
        auto it = m_sizeType.find(tray);
        if (it == m_sizeType.end())
            continue;
        const std::wstring& value = field == 0   ? it->first
                                    : field == 1 ? it->second.first
                                                 : it->second.second;
        InsertText(r, prefix + std::to_wstring(++n), value);
    }
}

// Trays without an "M" in map order, then "MP Tray", then "Manual Feeder".
void DetailedInfo_USBCom::CapacityOrderTrays(bool level, DetailResults& r)
{
    std::vector<const QVR::DeviceIO::TrayCapacityMap::value_type*> order;
    for (const auto& entry : m_capacity)
        if (entry.first.find(L'M') == std::wstring::npos)
            order.push_back(&entry);
    for (const wchar_t* last : {L"MP Tray", L"Manual Feeder"}) {
        auto it = m_capacity.find(last);
        if (it != m_capacity.end())
            order.push_back(&*it);
    }
    int n = 0;
    for (const auto* entry : order)
        InsertText(r, L"TrayInfo/Type" + std::to_wstring(++n),
                   level ? entry->second.second : entry->second.first);
}

bool DetailedInfo_USBCom::OnTrayName(const std::wstring& command, DetailResults& r)
{
    (void)command;
    FixedOrderTrays(L"TrayInfo/Name", 0, r);
    return true;
}

bool DetailedInfo_USBCom::OnTrayType(const std::wstring& command, DetailResults& r)
{
    (void)command;
    FixedOrderTrays(L"TrayInfo/Type", 2, r);
    return true;
}

bool DetailedInfo_USBCom::OnTraySize(const std::wstring& command, DetailResults& r)
{
    (void)command;
    FixedOrderTrays(L"TrayInfo/Size", 1, r);
    return true;
}

bool DetailedInfo_USBCom::OnPaperCapacity(const std::wstring& command, DetailResults& r)
{
    (void)command;
    CapacityOrderTrays(false, r);
    return true;
}

bool DetailedInfo_USBCom::OnPaperLevel(const std::wstring& command, DetailResults& r)
{
    (void)command;
    CapacityOrderTrays(true, r);
    return true;
}

// 1 when the last tray read found trays reported.
bool DetailedInfo_USBCom::OnTraySupported(std::int32_t& flag)
{
    flag = m_traysSupported ? 1 : 0;
    return true;
}

} // namespace QVR::DetailInfo
