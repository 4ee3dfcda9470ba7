#include "DetailedInfo_NWCom.h"

#include "TonerTableReader.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/StringUtil.h"
#include "deviceio/DeviceDataCache.h"
#include "devicelist/PrinterInfo.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "snmp/OID.h"
#include "snmp/OctetString.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"
#include "snmp/VarBind.h"
#include "uimanager/IUIManagerServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using VeltorFramework::SNMPSDK::SSNMPOidValue;

namespace QVR::DetailInfo {

namespace {

constexpr const char* kPrinterNameOid = "1.3.6.1.2.1.43.5.1.1.16.1";
constexpr const char* kLocationOid = "1.3.6.1.2.1.1.6.0";
constexpr const wchar_t* kIfTypeOid = L"1.3.6.1.2.1.2.2.1.3";
constexpr const wchar_t* kIfPhysAddressOid = L"1.3.6.1.2.1.2.2.1.6";
constexpr const wchar_t* kSystemDateOid = L"1.3.6.1.2.1.25.1.2";
constexpr int kOwnReadTries = 4;
constexpr std::size_t kOwnReadLimit = 511;

// The arcs of an identifier text, for walk order.
std::vector<unsigned long> arcsOf(const std::wstring& oid)
{
    std::vector<unsigned long> arcs;
    for (const std::wstring& part : StringUtil::Split(oid, L"."))
        arcs.push_back(std::wcstoul(part.c_str(), nullptr, 10));
    return arcs;
}

// The values of a walk in the device's order (the map orders identifiers as texts).
std::vector<const SSNMPOidValue*> inWalkOrder(const DetailResults& results)
{
    std::vector<std::pair<std::vector<unsigned long>, const SSNMPOidValue*>> keyed;
    for (const auto& [name, value] : results)
        keyed.emplace_back(arcsOf(name), &value);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const SSNMPOidValue*> out;
    for (const auto& k : keyed)
        out.push_back(k.second);
    return out;
}

} // namespace

// The stored status bytes of the record, in memory order.
void StoredStatusBytes(const DeviceData& record, std::uint8_t (&out)[8])
{
    std::memcpy(out, record.entrypair, sizeof out);
}

DetailedInfo_NWCom::DetailedInfo_NWCom() = default;
DetailedInfo_NWCom::~DetailedInfo_NWCom() = default;

// Copies the record, gives it to the reader and points the OID reads at its address.
int DetailedInfo_NWCom::SetDeviceInfo(const DeviceData& record)
{
    FunctionTrace ft(g_pLogger, &g_logCompDetailedInfo, L"DetailedInfo_NWCom::SetDeviceInfo");
    m_device = record;
    m_reader.SetCacheDeviceFromRecord(record);
    return SetDevice(record.ipaddress);
}

// A read through the OID table.
bool DetailedInfo_NWCom::ReadTable(const std::wstring& command, DetailResults& results, int* noAnswer)
{
    int walkAnswers = 0;
    if (ReadByKey(command, results, &walkAnswers) == 1)
        return true;
    if (noAnswer && DeviceAnswers() == 0)
        *noAnswer = 1;
    return false;
}

// The command table of a network device.
bool DetailedInfo_NWCom::ExecuteCmd(const std::wstring& command, DetailResults* results, int* noAnswer,
                                    int unused)
{
    (void)unused;
    FunctionTrace ft(g_pLogger, &g_logCompDetailedInfo, L"DetailedInfo_NWCom::ExecuteCmd");
    if (!results)
        return false;
    DetailResults& r = *results;
    bool answer = false;
    if (command == L"PrinterInfo/Image") {
        ft.Log(L"DetailedInfo_NWCom::ExecuteCmd - PrinterInfo/Image Command");
        QVR::DeviceIO::DeviceDataCache cache;
        cache.SetDevice(m_device);
        std::uint32_t silent = 0;
        std::wstring path = cache.GetDeviceImage(silent);
        if (silent != 0) {
            if (noAnswer)
                *noAnswer = 1;
            return false;
        }
        InsertText(r, command, path);
        answer = true;
    } else if (command == L"TonerInfo/Name") {
        answer = OnTonerName(command, r);
    } else if (command == L"TonerInfo/ID") {
        answer = OnTonerID(command, r);
    } else if (command == L"TonerInfo/Percentage") {
        ReadTable(command, r, noAnswer);
        answer = OnTonerPercentage(command, r);
    } else if (command == L"TonerInfo/Pages") {
        plat::trace(L"Not querying TonerInfo/Pages as part of performance improvement.");
        return false;
    } else if (command == L"PrinterInfo/Port") {
        // A network device's port is its queue's ("IP_<address>") when it has one; it is not asked.
        InsertText(r, command, m_device.portname.empty() ? std::wstring(L"Not Available") : m_device.portname);
        answer = true;
    } else if (command == L"PrinterInfo/Model") {
        // What the device at the address answers (another device may answer there); the saved
        // model is filled in once, and shown only where the device has none.
        PrinterInfo entry = IUIManagerServices::Instance()->GetEmbeddedRecord();
        answer = ReadTable(command, r, noAnswer);
        if (answer && !r.empty()) {
            if (entry.modelname.empty()) {
                entry.modelname = r.begin()->second.getStrVal();
                IUIManagerServices::Instance()->UpdateDevice(entry);
            }
        } else if (!(noAnswer && *noAnswer) && !entry.modelname.empty()) {
            r.clear();
            InsertText(r, command, entry.modelname);
            answer = true;
        }
    } else if (command == L"NetworkInfo/IPV4ADD" && m_device.isipv6 == 0) {
        InsertText(r, command, m_device.ipaddress);
        answer = true;
    } else if (command == L"NetworkInfo/IPV6Local" && m_device.isipv6 == 1) {
        InsertText(r, command, m_device.ipaddress);
        answer = true;
    } else if (command == L"NetworkInfo/IPVADD") {
        InsertText(r, command, m_device.ipaddress);
        answer = true;
    } else if (command == L"NetworkInfo/HWADDR") {
        // As the model: the device's answer, the saved address filled in once.
        PrinterInfo entry = IUIManagerServices::Instance()->GetEmbeddedRecord();
        answer = GetMacAddress(command, r, noAnswer);
        const bool known = answer && !r.empty() && r.begin()->second.getStrVal() != L"Not Available";
        if (known) {
            if (entry.macaddress.empty()) {
                entry.macaddress = r.begin()->second.getStrVal();
                IUIManagerServices::Instance()->UpdateDevice(entry);
            }
        } else if (!(noAnswer && *noAnswer) && !entry.macaddress.empty()) {
            r.clear();
            InsertText(r, command, entry.macaddress);
            answer = true;
        }
    } else if (command == L"NetworkInfo/PrinterName") {
        std::wstring name;
        answer = GetOidString(m_device.ipaddress, kPrinterNameOid, name);
        InsertText(r, command, name);
    } else if (command == L"NetworkInfo/PrinterLocation") {
        DeviceData selected;
        IUIManagerServices::Instance()->GetSelectedDevice(&selected);
        std::wstring location;
        ReadLocation(selected.ipaddress, location);
        InsertText(r, command, location);
        answer = true;
    } else {
        answer = ReadTable(command, r, noAnswer);
    }
    return answer && !r.empty();
}

// The record's stored status bytes.
int DetailedInfo_NWCom::GetStatusBytes(std::uint8_t* out, int length)
{
    if (!out)
        return 0;
    std::uint8_t stored[8];
    StoredStatusBytes(m_device, stored);
    std::memcpy(out, stored, static_cast<std::size_t>(std::clamp(length, 0, 8)));
    return 1;
}

// (colour -> colour) per toner.
bool DetailedInfo_NWCom::OnTonerName(const std::wstring& command, DetailResults& results)
{
    (void)command;
    m_document = m_reader.GetCachedStatusXml();
    return TonerTableReader::InsertNames(m_document, false, results);
}

// (colour -> toner ID) per toner.
bool DetailedInfo_NWCom::OnTonerID(const std::wstring& command, DetailResults& results)
{
    (void)command;
    m_document = m_reader.GetCachedStatusXml();
    return TonerTableReader::InsertNames(m_document, true, results);
}

// Bytes 4 to 7 of the percentage value, one per toner colour in name order.
bool DetailedInfo_NWCom::OnTonerPercentage(const std::wstring& command, DetailResults& results)
{
    (void)command;
    if (results.empty())
        return false;
    const std::vector<std::uint8_t> bytes = results.begin()->second.getByteVal();
    if (bytes.empty())
        return false;
    results.clear();
    m_document = m_reader.GetCachedStatusXml();
    return TonerTableReader::InsertLevels(m_document, bytes.data(), bytes.size(), results);
}

// The physical address of the first Ethernet interface, "Not Available" when there is none.
bool DetailedInfo_NWCom::GetMacAddress(const std::wstring& command, DetailResults& results, int* noAnswer)
{
    FunctionTrace ft(g_pLogger, &g_logCompDetailedInfo, L"DetailedInfo_NWCom::GetMacAddress()");
    DetailResults types;
    int walkAnswers = 0;
    if (WalkOid(kIfTypeOid, types, &walkAnswers) == 0 && DeviceAnswers() == 0) {
        if (noAnswer)
            *noAnswer = 1;
        return false;
    }
    std::vector<const SSNMPOidValue*> typeList = inWalkOrder(types);
    std::size_t index = 0;
    while (index < typeList.size() && typeList[index]->getIntVal() != 6)
        ++index;
    std::wstring text;
    if (index < typeList.size()) {
        DetailResults addresses;
        WalkOid(kIfPhysAddressOid, addresses, &walkAnswers);
        std::vector<const SSNMPOidValue*> list = inWalkOrder(addresses);
        if (index < list.size() && list[index]->getByteVal().size() == 6) {
            for (std::uint8_t b : list[index]->getByteVal()) {
                wchar_t part[4];
                std::swprintf(part, 4, L"%02X", b);
                text += (text.empty() ? L"" : L"-") + std::wstring(part);
            }
        }
    }
    InsertText(results, command, text.empty() ? L"Not Available" : text);
    return true;
}

// One get of the object, tried up to four times, its text taken as UTF-8.
bool DetailedInfo_NWCom::GetOidString(const std::wstring& address, const std::string& oid, std::wstring& out)
{
    snmp::SNMPStartup();
    bool ok = false;
    {
        std::wstring community = IUIManagerServices::Instance()->GetSnmpCommunity();
        snmp::Target target;
        target.setAgentAddress(plat::toCodePage(address).c_str());
        target.setReadCommunity(plat::toCodePage(community.empty() ? L"public" : community).c_str());
        target.setTimeout(1);
        target.setRetryCount(0);
        snmp::VarBind bind;
        bind.setOID(snmp::OID(oid.c_str()));
        snmp::ReqRespPDU pdu;
        pdu.setVarBindList(&bind, 1);
        snmp::SNMPManager manager;
        bool answered = false;
        for (int i = 0; i < kOwnReadTries && !answered; ++i)
            answered = manager.get(pdu, target) == 0;
        const snmp::SNMPDataType* value =
            answered && pdu.getVarBindCount() > 0 ? pdu.getVarBind(0).getValue() : nullptr;
        if (value && value->getDataType() == snmp::SNMP_DT_OCTETSTRING) {
            std::wstring text = plat::fromUtf8(value->toString());
            if (text.size() > kOwnReadLimit)
                text.resize(kOwnReadLimit);
            out = text;
            ok = true;
        }
    }
    snmp::SNMPCleanup();
    return ok;
}

// sysLocation.0.
bool DetailedInfo_NWCom::ReadLocation(const std::wstring& address, std::wstring& out)
{
    return GetOidString(address, kLocationOid, out);
}

// hrSystemDate's text made year-month-day hour:minute.
bool DetailedInfo_NWCom::ReadDeviceSystemDate(std::wstring& out)
{
    DetailResults results;
    int walkAnswers = 0;
    if (WalkOid(kSystemDateOid, results, &walkAnswers) == 0 || results.empty())
        return false;
    out = results.begin()->second.getStrVal();
    return FormatSystemDate(out);
}

// Year from the first two numbers, then month, day, hour and minute; a number with an "x" is
// hexadecimal, any other decimal.
bool DetailedInfo_NWCom::FormatSystemDate(std::wstring& text)
{
    std::wstring trimmed = text;
    StringUtil::TrimQuotes(trimmed);
    std::vector<long> n;
    for (const std::wstring& part : StringUtil::Split(trimmed, L" "))
        if (!part.empty())
            n.push_back(part.find(L'x') != std::wstring::npos
                            ? static_cast<long>(StringUtil::ParseNumber(part))
                            : std::wcstol(part.c_str(), nullptr, 10));
    if (n.size() < 6)
        return false;
    wchar_t out[64];
    std::swprintf(out, 64, L"%ld-%ld-%ld %ld:%ld", n[0] * 256 + n[1], n[2], n[3], n[4], n[5]);
    text = out;
    return true;
}

} // namespace QVR::DetailInfo
