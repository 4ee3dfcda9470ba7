// The device records the scan-to-PC program leaves for the TWAIN side (HKEY_CURRENT_USER
// "Software\TavS2PC2\NNNN") and the polling-interval change through the TavHelper program.
#pragma once

#include <plat/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace s2pcdevice {

// How the device is attached (the configuration server's INTERFACE_TYPE values).
enum InterfaceType { InterfaceNetwork = 0, InterfaceUsb = 1 };

// The key path of record number `number` (0 to 999): "Software\TavS2PC2\%0.4d".
std::string RecordKeyPath(int number);
// Replaces the record numbers drawn (null restores the seeded generator).
void SetRecordNumberSource(std::function<int()> source);

// The manufacturer and model of an IEEE 1284 device id ("MFG:" and "MDL:" up to the next ";"):
// "Veltor" without MFG, the whole text without MDL, empty when no ";" follows the key.
std::wstring DeviceIdField(const std::wstring& deviceId, const wchar_t* key, const std::wstring& missing);

// Writes the record of a USB monitor record; 1 with the key path in `path` (259 bytes at most),
// 0 when the key cannot be made.
int GetTempRegistryUSB(const BYTE* record, std::size_t size, char* path, std::size_t pathSize);
// Writes the record of a network monitor record with the model name from the capability.
int GetTempRegistryNetwork(const BYTE* record, std::size_t size, const std::string& modelName, char* path,
                           std::size_t pathSize);
// Starts "<program folder>/TavHelper.exe" /f SCAN2PC|FAX2PC /p <address> /t NETWORK|USB /w <ms>;
// 1 when it started.
int ChangePollingInterval(const std::string& address, InterfaceType type, unsigned int intervalMs, bool scan);

} // namespace s2pcdevice
