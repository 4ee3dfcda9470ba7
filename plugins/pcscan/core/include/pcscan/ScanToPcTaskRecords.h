// The records a scan-to-PC task is created with: the USB print monitor, the SNMP agent monitor
// that polls the device's scan-request address, and the action that starts the scan-to-PC
// program's callback class. Byte layouts the device-task server reads.
#pragma once

#include <cstdint>
#include <string>

#include "plat/types.h"

struct ScanActivationRecord;

namespace ScanToPcTaskRecords {

inline constexpr ULONG kUsbMonitorSize = 1844;
inline constexpr ULONG kSnmpMonitorSize = 1236;
inline constexpr ULONG kActionSize = 44;
// Where the scan-request address lies in the SNMP monitor record.
inline constexpr std::size_t kScanRequestOffset = 464;
inline constexpr std::size_t kScanRequestBytes = 256;

// The device id without its "STATUS:" entry (up to and including the ";" after it, or to the end).
std::wstring RemoveStatusEntry(const std::wstring& deviceId);
// The USB identity: the vendor text followed by the product text read as one hexadecimal number.
std::uint32_t UsbIdentity(const std::wstring& vid, const std::wstring& pid);
// The scan-request address of a registration: the scan-request object followed by the instance id.
std::string ScanRequestAddress(const std::wstring& instanceId);

// The USB print monitor of the record's device with that identity; false when the buffer is
// missing or smaller than the record. `size` becomes the record's size.
bool FillUsbMonitor(ULONG& size, const ScanActivationRecord& record, std::uint32_t identity, BYTE* buffer);
// The SNMP agent monitor of the record's network device ("public" for an empty community).
bool FillSnmpScanMonitor(const ScanActivationRecord& record, const std::wstring& instanceId,
                         const std::wstring& community, ULONG& size, BYTE* buffer);
// The action record for the callback class text; false when it is no GUID or the zero GUID.
bool FillInvokeAction(BYTE* buffer, ULONG& size, const std::wstring& callbackClass);
// Writes the scan-request address of the instance id into a monitor record that holds it.
bool SetScanRequestAddress(BYTE* record, ULONG size, const std::wstring& instanceId);

} // namespace ScanToPcTaskRecords
