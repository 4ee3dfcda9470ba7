#include "TavInfoFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Alert_CustomMon.h"
#include "TavStatusTaskMgr.h"
#include "common/TavRecordReader.h"
#include "common/FileUtil.h"
#include "common/XmlText.h"
#include "plat/keepaside.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "tavrecords/TavRecords.h"

namespace fs = std::filesystem;

namespace {

// <folder>/AlertSetting/tavinfo.xml.
fs::path fileIn(const fs::path& folder)
{
    return folder / "AlertSetting" / "tavinfo.xml";
}

// The suite's data folder.
fs::path dataFolder()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder()));
}

// A stored number as a task number; 0 for a text that is not one.
ULONG numberOf(const std::wstring& text)
{
    unsigned long long v = 0;
    if (text.empty() || text.size() > 10)
        return 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return 0;
        v = v * 10 + static_cast<unsigned>(c - L'0');
    }
    return v > 0xFFFFFFFFull ? 0 : static_cast<ULONG>(v);
}

// The device key an alert status record names: the port of a USB record, the address of an SNMP
// record; empty for any other record, or one this library did not write.
std::wstring keyOfRecord(const std::vector<BYTE>& record)
{
    const ULONG size = static_cast<ULONG>(record.size());
    if (auto usb = TavRecords::ReadUSBPrintMonitor(record.data(), size))
        return size == TavRecords::kUSBPrintSize && record[1072] == 2 ? usb->portName : std::wstring();
    if (auto snmp = TavRecords::ReadSNMPAgentMonitor(record.data(), size))
        return size == TavRecords::kSNMPAgentSize ? plat::fromUtf8(snmp->address) : std::wstring();
    return {};
}

// Whether a failed deletion leaves the task on the server.
bool stillThere(HRESULT hr)
{
    return FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

} // namespace

TavInfoFile::TavInfoFile() : file_(fileIn(dataFolder())), timers_(AlertTimerFile::DefaultFile()) {}

TavInfoFile::TavInfoFile(const fs::path& folder)
    : file_(fileIn(folder)), timers_(AlertTimerFile::FileIn(folder))
{
}

// The bitmask of //tavtaskinfo/status and its children; the children of //tavtaskinfo/spooler.
bool TavInfoFile::Parse(std::string_view bytes, StatusMap& map, std::uint8_t& mask, SpoolerMap* printers)
{
    map.clear();
    mask = 0;
    if (printers != nullptr)
        printers->clear();
    plat::xml::ParseResult r = plat::xml::parseMemory(bytes, {.dropBlanks = true});
    if (!r)
        return false;
    if (xmlNode* spooler = plat::xml::selectSingle(r.doc.get(), "//tavtaskinfo/spooler"); spooler && printers)
        for (xmlNode* task : plat::xml::childElements(spooler))
            (*printers)[plat::fromUtf8(plat::xml::attributeOr(task, "printer"))] =
                plat::fromUtf8(plat::xml::textOf(task));
    xmlNode* status = plat::xml::selectSingle(r.doc.get(), "//tavtaskinfo/status");
    if (status == nullptr)
        return true;
    std::string bitmask;
    if (plat::xml::attribute(status, "bitmask", bitmask))
        mask = static_cast<std::uint8_t>(numberOf(plat::fromUtf8(bitmask)) & 0xFF);
    for (xmlNode* task : plat::xml::childElements(status))
        map[plat::fromUtf8(plat::xml::attributeOr(task, "iporport"))] =
            plat::fromUtf8(plat::xml::textOf(task));
    return true;
}

// The file's map and mask; a damaged file is kept aside.
void TavInfoFile::Load(StatusMap& map, std::uint8_t& mask)
{
    map.clear();
    mask = 0;
    printers_.clear();
    std::ifstream in(file_, std::ios::binary);
    if (!in)
        return;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    if (!Parse(bytes, map, mask, &printers_))
        plat::tracef("TavInfoFile: %s is kept aside", plat::keepAside(file_).c_str());
}

// A task number as element text: markup and carriage returns as references, so it reads back as
// it was.
static std::string numberText(const std::wstring& number)
{
    std::string out;
    for (char c : plat::toUtf8(XmlText::Escape(number)))
        out += c == '\r' ? std::string("&#13;") : std::string(1, c);
    return out;
}

// The document text, parsed and written whole; keys are escaped as attribute values (markup and
// line ends as references), so any key reads back as it was.
bool TavInfoFile::Save(const StatusMap& map, std::uint8_t mask)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><tavtaskinfo><status bitmask=\"" +
                       std::to_string(mask) + "\">";
    for (const auto& [key, number] : map) {
        text += "<taskinfo iporport=\"";
        plat::xml::appendAttributeValue(text, plat::toUtf8(key));
        text += "\">" + numberText(number) + "</taskinfo>";
    }
    text += "</status>";
    if (!printers_.empty()) {
        text += "<spooler>";
        for (const auto& [printer, number] : printers_) {
            text += "<taskinfo printer=\"";
            plat::xml::appendAttributeValue(text, plat::toUtf8(printer));
            text += "\">" + numberText(number) + "</taskinfo>";
        }
        text += "</spooler>";
    }
    text += "<novrel></novrel></tavtaskinfo>";
    plat::xml::ParseResult r = plat::xml::parseMemory(text);
    if (!r)
        return false;
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    return plat::xml::saveFile(r.doc.get(), file_);
}

// The file, the pass and the file again.
bool TavInfoFile::Sync(const _QVR_ALERT_SETTING& settings, const std::vector<AlertDeviceEntry>& devices)
{
    ComPtr<ITavTaskManager> server;
    const HRESULT hr = CreateTavTaskManager(server);
    if (FAILED(hr) || !server) {
        plat::tracef("TavInfoFile::Sync: no device-task server, hr=%ld[0x%x]", static_cast<long>(hr),
                     static_cast<unsigned>(hr));
        return false;
    }
    StatusMap oldMap, newMap;
    std::uint8_t oldMask = 0, newMask = 0;
    Load(oldMap, oldMask);
    SyncStatusTasks(server.get(), settings, devices, oldMap, newMap, oldMask, newMask);
    SyncSpoolerTasks(server.get(), settings.onPrinting_ == 1, devices);
    recorded_ = newMap;
    if (!Save(newMap, newMask))
        plat::trace("TavInfoFile::Sync: tavinfo.xml not written");
    return true;
}

// Each node on a fresh timer object over this file's timer file.
void TavInfoFile::syncTimers(bool wanted, bool emailEnabled)
{
    for (const char* node : {"DeviceAlert", "EmailAlert"}) {
        const bool email = std::string_view(node) == "EmailAlert";
        if (email && wanted != emailEnabled)
            continue;
        Alert_CustomMon timer(timers_);
        timer.openTimers(node, wanted);
        timer.closeTimers(!wanted);
    }
}

// The server's alert status tasks of listed devices that the file does not hold, taken back.
void TavInfoFile::adoptUnrecorded(ITavTaskManager* server, const std::vector<AlertDeviceEntry>& devices,
                                  StatusMap& oldMap, std::map<std::wstring, bool>& adopted)
{
    bool missing = false;
    for (const AlertDeviceEntry& d : devices)
        missing = missing || !oldMap.count(d.Key());
    if (!missing)
        return;
    std::map<ULONG, bool> recorded;
    for (const auto& [key, number] : oldMap)
        recorded[numberOf(number)] = true;
    for (const auto& [id, record] : serverTasks(server, recorded)) {
        const std::wstring key = keyOfRecord(record);
        if (key.empty() || oldMap.count(key))
            continue;
        for (const AlertDeviceEntry& d : devices)
            if (d.Key() == key) {
                oldMap[key] = std::to_wstring(id);
                adopted[key] = true;
                break;
            }
    }
}

// The product's task numbers (asked again with room for all), each with its monitor record.
std::vector<std::pair<ULONG, std::vector<BYTE>>> TavInfoFile::serverTasks(ITavTaskManager* server,
                                                                         const std::map<ULONG, bool>& skip)
{
    std::vector<std::pair<ULONG, std::vector<BYTE>>> tasks;
    std::vector<ULONG> ids(256);
    ULONG count = 0;
    HRESULT hr = server->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, static_cast<ULONG>(ids.size()),
                                   ids.data(), &count);
    if ((hr & 0xFFFF) == ERROR_INSUFFICIENT_BUFFER && count > 0) {
        ids.resize(count);
        hr = server->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, count, ids.data(), &count);
    }
    if (FAILED(hr))
        return tasks;
    for (ULONG i = 0; i < count && i < ids.size(); ++i) {
        ComPtr<ITavTaskInfo> info;
        if (skip.count(ids[i]) || FAILED(server->GetTaskInfo(ids[i], info.put())) || !info)
            continue;
        std::vector<BYTE> record(Tav::MONITOR_BUFFER_SIZE);
        ULONG size = 0;
        if (FAILED(info->GetMonitor(static_cast<ULONG>(record.size()), record.data(), &size)) ||
            size > record.size())
            continue;
        record.resize(size);
        tasks.emplace_back(ids[i], std::move(record));
    }
    return tasks;
}

// The recorded tasks the server still has, kept; the missing ones taken back from the server or
// made; the tasks of queues not wanted deleted (a failed deletion stays recorded for the next pass).
void TavInfoFile::SyncSpoolerTasks(ITavTaskManager* server, bool wanted, const std::vector<AlertDeviceEntry>& devices)
{
    SpoolerMap old = std::move(printers_);
    printers_.clear();
    std::vector<const AlertDeviceEntry*> queues;
    for (const AlertDeviceEntry& d : devices)
        if (wanted && !d.printername.empty() &&
            std::none_of(queues.begin(), queues.end(), [&](const AlertDeviceEntry* q) { return q->printername == d.printername; }))
            queues.push_back(&d);
    std::map<ULONG, bool> recorded;
    for (const auto& [printer, number] : old)
        recorded[numberOf(number)] = true;
    std::vector<std::pair<ULONG, std::vector<BYTE>>> onServer;
    bool listed = false;
    TavStatusTaskMgr tasks(server);
    for (const AlertDeviceEntry* q : queues) {
        auto it = old.find(q->printername);
        if (it != old.end()) {
            const std::wstring number = it->second;
            old.erase(it);
            if (!TavTaskForgotten(server, numberOf(number))) {
                printers_[q->printername] = number;
                continue;
            }
        }
        if (!listed) {
            onServer = serverTasks(server, recorded);
            listed = true;
        }
        for (const auto& [id, record] : onServer) {
            const std::optional<TavRecords::Spooler> spooler =
                TavRecords::ReadSpoolerMonitor(record.data(), static_cast<ULONG>(record.size()));
            if (spooler && spooler->printerName == q->printername &&
                TavRecordReader(record.data(), record.size()).U32(12) == kJobAdded &&
                !recorded.count(id)) {
                printers_[q->printername] = std::to_wstring(id);
                recorded[id] = true;
                break;
            }
        }
        if (printers_.count(q->printername))
            continue;
        if (const ULONG id = tasks.CreateSpoolerTask(*q, kJobAdded))
            printers_[q->printername] = std::to_wstring(id);
    }
    for (const auto& [printer, number] : old)
        if (stillThere(server->DeleteTask(numberOf(number))))
            printers_[printer] = number;
}

// The settings' wish, the timers, then each listed device, the quit and the devices that left.
bool TavInfoFile::SyncStatusTasks(ITavTaskManager* server, const _QVR_ALERT_SETTING& settings,
                                  const std::vector<AlertDeviceEntry>& devices, StatusMap& oldMap,
                                  StatusMap& newMap, std::uint8_t oldMask, std::uint8_t& newMask)
{
    const bool wanted =
        settings.onError_ == 1 || settings.onWarning_ == 1 ||
        (settings.emailEnabled_ == 1 && (settings.errorEmail_ == 1 || settings.warningEmail_ == 1));
    newMask = TAV_STATUS_MASK_INFORMATION;
    if (settings.onError_ != 0 || settings.errorEmail_ != 0)
        newMask = TAV_STATUS_MASK_INFORMATION | TAV_STATUS_MASK_ERROR;
    if (settings.onWarning_ != 0 || settings.warningEmail_ != 0)
        newMask |= TAV_STATUS_MASK_WARNING;
    syncTimers(wanted, settings.emailEnabled_ == 1);

    std::map<std::wstring, bool> adopted;
    adoptUnrecorded(server, devices, oldMap, adopted);
    TavStatusTaskMgr tasks(server);
    for (const AlertDeviceEntry& device : devices) {
        const std::wstring key = device.Key();
        auto old = oldMap.find(key);
        if (old != oldMap.end()) {
            const ULONG number = numberOf(old->second);
            if (!wanted) {
                if (stillThere(server->DeleteTask(number)))
                    newMap[key] = old->second;
            } else if (TavTaskForgotten(server, number)) {
                if (const ULONG id = tasks.CreateTask(device, newMask, true))
                    newMap[key] = std::to_wstring(id);
            } else {
                newMap[key] = old->second;
                if (oldMask != newMask || adopted.count(key))
                    tasks.ModifyTask(number, newMask);
            }
            oldMap.erase(old);
        } else if (wanted && !newMap.count(key)) {
            if (const ULONG id = tasks.CreateTask(device, newMask, true))
                newMap[key] = std::to_wstring(id);
        }
    }
    if (!wanted)
        NotifyAlertProgramQuit();
    for (const auto& [key, number] : oldMap)
        if (stillThere(NotifyAndDeleteTask(server, numberOf(number))) && !newMap.count(key))
            newMap[key] = number;
    oldMap.clear();
    return true;
}
