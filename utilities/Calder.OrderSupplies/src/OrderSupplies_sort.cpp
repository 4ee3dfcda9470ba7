// The supplies screen's list: the saved devices that answer now, by name or emptiest toner first.
#include "ordersupply/OrderSupplies.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "DeviceIO/USBAlDeviceIO.h"
#include "alertbase/FunctionTrace.h"
#include "alertbase/UIConfigMgr.h"
#include "common/StringUtil.h"
#include "ordersupply/NWAlDeviceIO2.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace OrderSupply {

namespace {

// The most devices asked at once.
constexpr std::size_t kMostAskedAtOnce = 16;

// The key, or the first of key + " Copy of " + 0, 1, ... that the map does not hold.
std::wstring uniqueKey(const OrderSupplies::SortedDevices& devices, const std::wstring& key)
{
    if (devices.find(key) == devices.end())
        return key;
    for (unsigned n = 0;; ++n) {
        std::wstring copy = key + L" Copy of " + std::to_wstring(n);
        if (devices.find(copy) == devices.end())
            return copy;
    }
}

// The number before a key's first ":" (0 for "0:(").
long levelOfKey(const std::wstring& key)
{
    return std::wcstol(key.substr(0, key.find(L':')).c_str(), nullptr, 10);
}

// Runs work(i) for i below count on up to kMostAskedAtOnce threads; every thread is joined before
// it returns.
template <class Work> void forEachSideBySide(std::size_t count, const Work& work)
{
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> threads;
    const std::size_t n = std::min(count, kMostAskedAtOnce);
    for (std::size_t t = 1; t < n; ++t)
        threads.emplace_back(run);
    run();
    for (std::thread& t : threads)
        t.join();
}

} // namespace

// By name or by emptiest toner; another key leaves the map.
int OrderSupplies::SortDeviceList(const std::wstring& key, SortedDevices& devices)
{
    if (key == kByName)
        return SortByPrinterName(devices) ? 1 : 0;
    if (key == kByEmptyToner)
        return SortByEmptyToner(devices);
    return 1;
}

// The saved list's entries by position, each device asked on a thread of its own (one device's
// files by one thread at a time); the answers in list order.
bool OrderSupplies::AskSavedDevices(bool withLevels, std::vector<Answer>& answers)
{
    silent_.clear();
    std::wstring value;
    Alert::UIConfigMgr::Instance()->GetConfigData1(L"UI", L"devicelist", value);
    std::vector<OrderDeviceRecord> records;
    if (!ReadDeviceList(value, records))
        return false;
    for (OrderDeviceRecord& r : records) {
        Answer a;
        a.record = std::move(r);
        answers.push_back(std::move(a));
    }
    // Two entries of one address share its files: they are asked one after the other.
    std::map<std::wstring, std::unique_ptr<std::mutex>> addressLocks;
    std::vector<std::mutex*> locks;
    for (const Answer& a : answers) {
        auto& lock = addressLocks[(a.record.isUsb != 0 ? a.record.portName : a.record.ipAddress)];
        if (!lock)
            lock = std::make_unique<std::mutex>();
        locks.push_back(lock.get());
    }
    forEachSideBySide(answers.size(), [&](std::size_t i) {
        std::lock_guard<std::mutex> hold(*locks[i]);
        Answer& a = answers[i];
        a.reachable = IsDeviceReachable(a.record);
        if (a.reachable && withLevels)
            GetTonerValues(a.record, a.levels);
    });
    for (const Answer& a : answers)
        if (!a.reachable)
            silent_.push_back(a.record);
    return true;
}

// The stored element inside the wrapping one; its children by position, whatever their names.
bool OrderSupplies::ReadDeviceList(const std::wstring& value, std::vector<OrderDeviceRecord>& records)
{
    plat::xml::ParseResult parsed =
        plat::xml::parseMemory(plat::toUtf8(L"<devicelist>" + value + L"</devicelist>"));
    if (!parsed.doc)
        return false;
    xmlNode* stored = plat::xml::selectSingle(parsed.doc.get(), "/devicelist/devicelist");
    if (stored == nullptr)
        return false;
    for (xmlNode* entry : plat::xml::childElements(stored)) {
        OrderDeviceRecord record;
        FillDevInfo(record, entry);
        records.push_back(std::move(record));
    }
    return true;
}

// A USB device opens, a network device gives its status word.
bool OrderSupplies::IsDeviceReachable(const OrderDeviceRecord& record)
{
    DEV_INFO info = record.ToDevInfo();
    if (record.isUsb != 0) {
        Alert::DevIO::USBAlDeviceIO usb;
        return usb.OpenDevice(info.printerName) == 0;
    }
    NWAlDeviceIO2 device;
    BYTE status[8] = {};
    return device.Initialize(info) == 0 && device.GetStatus(status) == 0;
}

// The printer name of a spooler entry or the model name, with "Veltor " in front when it lacks it,
// then ":" and the port.
int OrderSupplies::MakeNameKey(const OrderDeviceRecord& record, std::wstring& key)
{
    key = record.fromSpooler != 0 ? record.printerName : record.modelName;
    if (key.find(L"Veltor ") == std::wstring::npos)
        key = L"Veltor " + key;
    key += L":" + record.portName;
    return 1;
}

// Named entries by their upper-cased name key (a later one of the same key replaces the earlier);
// nameless ones by their default printer name made unique.
bool OrderSupplies::SortByPrinterName(SortedDevices& devices)
{
    Alert::FunctionTrace trace(L"OrderSupplies::SortByPrinterName");
    std::vector<Answer> answers;
    if (!AskSavedDevices(false, answers))
        return false;
    for (const Answer& a : answers) {
        if (!a.reachable)
            continue;
        if (!a.record.printerName.empty()) {
            std::wstring key;
            MakeNameKey(a.record, key);
            StringUtil::ToUpper(key);
            devices[key] = a.record;
        } else {
            devices[uniqueKey(devices, a.record.ToDevInfo().printerName)] = a.record;
        }
    }
    return true;
}

// Keyed by the lowest level and the name, then renumbered by level groups: the emptiest first.
int OrderSupplies::SortByEmptyToner(SortedDevices& devices)
{
    Alert::FunctionTrace trace(L"OrderSupplies::SortByEmptyToner");
    std::vector<Answer> answers;
    AskSavedDevices(true, answers);
    for (const Answer& a : answers) {
        if (!a.reachable)
            continue;
        std::map<long, std::wstring> byLevel;
        for (const auto& [level, colour] : a.levels)
            byLevel[std::wcstol(level.c_str(), nullptr, 10)] = colour;
        std::wstring prefix = L"0:(";
        if (!byLevel.empty() && byLevel.begin()->first < 255)
            prefix = std::to_wstring(byLevel.begin()->first) + L":";
        const DEV_INFO info = a.record.ToDevInfo();
        const std::wstring name = a.record.isUsb != 0 ? info.printerName : info.modelName;
        devices[uniqueKey(devices, prefix + name)] = a.record;
    }
    std::set<long> levels;
    for (const auto& [key, record] : devices)
        levels.insert(levelOfKey(key));
    SortedDevices renumbered;
    int group = 0;
    for (long level : levels) {
        int position = 0;
        for (const auto& [key, record] : devices) {
            if (levelOfKey(key) != level)
                continue;
            wchar_t text[32];
            std::swprintf(text, std::size(text), L"%.2x.%.2x", group, position++);
            renumbered[text] = record;
        }
        ++group;
    }
    devices = std::move(renumbered);
    return 1;
}

} // namespace OrderSupply
