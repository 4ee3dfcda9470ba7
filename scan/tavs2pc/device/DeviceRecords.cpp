// Device records and the polling interval.
#include "DeviceRecords.h"

#include "common/DeviceIdText.h"

#include "MonitorRecord.h"
#include "ProgramFolder.h"
#include "TavS2PCLog.h"

#include <plat/process.h>
#include <plat/registry.h>
#include <plat/text.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

namespace s2pcdevice {
namespace {

std::mutex g_numberLock;
std::function<int()> g_numberSource;

// The next record number: seeded per process, so two runs do not share their key names.
int NextRecordNumber()
{
    std::lock_guard<std::mutex> lock(g_numberLock);
    if (g_numberSource)
        return g_numberSource() % 1000;
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<int>(generator() % 1000);
}

// Creates or opens the record's key; the path in `keyPath`.
bool CreateRecordKey(plat::RegKey& key, std::string& keyPath)
{
    keyPath = RecordKeyPath(NextRecordNumber());
    return key.create(HKEY_CURRENT_USER, plat::fromUtf8(keyPath)) == ERROR_SUCCESS;
}

// Writes a REG_DWORD value; false when the write failed.
bool WriteNumber(plat::RegKey& key, const wchar_t* name, DWORD value)
{
    return key.setDword(name, value) == ERROR_SUCCESS;
}

// Writes a REG_SZ value of exactly its characters, without the terminating zero.
bool WriteText(plat::RegKey& key, const wchar_t* name, const std::wstring& value)
{
    std::vector<BYTE> bytes = plat::regStringBytes(value);
    const DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    return plat::regSetValue(key.handle(), name, REG_SZ, bytes.data(), size) == ERROR_SUCCESS;
}

// Copies the key path into the caller's buffer.
void CopyPath(const std::string& keyPath, char* path, std::size_t pathSize)
{
    if (!path || pathSize == 0)
        return;
    std::size_t n = std::min(keyPath.size(), pathSize - 1);
    std::memcpy(path, keyPath.data(), n);
    path[n] = '\0';
}

} // namespace

// The key path of record number `number` (0 to 999): "Software\TavS2PC2\%0.4d".
std::string RecordKeyPath(int number)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s\\%04d", "Software\\TavS2PC2", number);
    return buf;
}

// Replaces the record numbers drawn (null restores the seeded generator).
void SetRecordNumberSource(std::function<int()> source)
{
    std::lock_guard<std::mutex> lock(g_numberLock);
    g_numberSource = std::move(source);
}

// One field of an IEEE 1284 device id (the key given with its ":"), up to the next ";": the common
// reader's, empty when no ";" closes it.
std::wstring DeviceIdField(const std::wstring& deviceId, const wchar_t* key, const std::wstring& missing)
{
    std::wstring_view name = key;
    if (!name.empty() && name.back() == L':')
        name.remove_suffix(1);
    DeviceIdText::Options options;
    options.unclosedEmpty = true;
    return DeviceIdText::ValueOr(deviceId, {name}, missing, options);
}

// Writes the device record of a USB monitor record; 1 when its key was made.
int GetTempRegistryUSB(const BYTE* record, std::size_t size, char* path, std::size_t pathSize)
{
    MonitorRecord r(record, size);
    const std::wstring deviceId = r.UsbDeviceId();
    const std::wstring mfg = DeviceIdField(deviceId, L"MFG:", L"Veltor");
    const std::wstring mdl = DeviceIdField(deviceId, L"MDL:", deviceId);
    const std::uint32_t usbId = r.UsbId();

    plat::RegKey key;
    std::string keyPath;
    if (!CreateRecordKey(key, keyPath))
        return 0;
    S2PC_TRACE("[TavS2PC] Success to create %s to Reg", keyPath.c_str());
    if (!WriteNumber(key, L"ConnectionType", 0))
        S2PC_TRACE("[TavS2PC] Failure to write ConnectionType to Reg");
    if (!WriteText(key, L"ProductName", mfg + L" " + mdl))
        S2PC_TRACE("[TavS2PC] Failure to write ProductName to Reg");
    if (!WriteText(key, L"MFG", mfg))
        S2PC_TRACE("[TavS2PC] Failure to write MFG to Reg");
    if (!WriteText(key, L"MDL", mdl))
        S2PC_TRACE("[TavS2PC] Failure to write MDL to Reg");
    if (!WriteNumber(key, L"VID", usbId >> 16))
        S2PC_TRACE("[TavS2PC] Failure to write VID to Reg");
    if (!WriteNumber(key, L"PID", usbId & 0xFFFF))
        S2PC_TRACE("[TavS2PC] Failure to write PID to Reg");
    CopyPath(keyPath, path, pathSize);
    return 1;
}

// Writes the record of a network monitor record with the model name from the capability.
int GetTempRegistryNetwork(const BYTE* record, std::size_t size, const std::string& modelName, char* path,
                           std::size_t pathSize)
{
    S2PC_METHOD_TRACE();
    MonitorRecord r(record, size);
    plat::RegKey key;
    std::string keyPath;
    if (!CreateRecordKey(key, keyPath))
        return 0;
    S2PC_TRACE(" Success to create %s to Reg \n", keyPath.c_str());
    if (!WriteNumber(key, L"ConnectionType", 1))
        S2PC_TRACE(" Failure to write ConnectionType to Reg \n");
    if (!WriteText(key, L"ProductName", plat::fromCodePage(modelName)))
        S2PC_TRACE("[TavS2PC] Failure to write ProductName to Reg");
    if (!WriteText(key, L"Address", plat::fromCodePage(r.Address())))
        S2PC_TRACE(" Failure to write Address to Reg \n");
    CopyPath(keyPath, path, pathSize);
    return 1;
}

// Starts TavHelper to change the device task's polling interval; 1 when it started.
int ChangePollingInterval(const std::string& address, InterfaceType type, unsigned int intervalMs, bool scan)
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" ChangePollingInterval() - interval(%d)\n", static_cast<int>(intervalMs));
    S2PC_TRACE(" Adjust polling interval for %s \n", address.c_str());
    const std::filesystem::path helper = s2pc::ProgramFolder() / "TavHelper.exe";
    // The arguments go to the helper one by one, never through a shell.
    const std::vector<std::string> args = {
        "/f", scan ? "SCAN2PC" : "FAX2PC", "/p", address, "/t", type == InterfaceUsb ? "USB" : "NETWORK",
        "/w", std::to_string(intervalMs)};
    std::vector<std::string> line = {helper.string()};
    line.insert(line.end(), args.begin(), args.end());
    S2PC_TRACE(" Notification : %s \n", plat::joinCommandLine(line).c_str());
    plat::Process process;
    if (!process.start(helper, args)) {
        S2PC_TRACE(" Notification failed \n");
        return 0;
    }
    S2PC_TRACE(" Notification succeed \n");
    return 1;
}

} // namespace s2pcdevice
