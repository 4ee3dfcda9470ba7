// The per-user files of the scan-to-PC activation under "ScanConfig": the credential list
// "pcscanactivationcred.xml" (the PIN stored protected, bound to the file and the device) and the
// activated-device list "ScanActivatedDeviceInfo.xml". The settings plug-in writes both; the
// configuration server and the spooler companion read them by the same rules.
#pragma once

#include <map>
#include <string>

#include "pcscan/ActivationCredentials.h"
#include "pcscan/ScanActivationRecord.h"

class DeviceData;

using ActivationCredentialMap = std::map<std::wstring, ActivationCredentials>;
using ActivationRecordMap = std::map<std::wstring, ScanActivationRecord>;

namespace ScanActivationFiles {

// "<data>/ScanConfig/pcscanactivationcred.xml" and "<data>/ScanConfig/ScanActivatedDeviceInfo.xml".
std::wstring CredentialFilePath(const std::wstring& dataFolder);
std::wstring ActivatedDeviceFilePath(const std::wstring& dataFolder);

// The protection binding of a device's PIN in the credential list.
std::wstring PasswordBinding(const std::wstring& deviceKey);

// Reads a list into the emptied map; false when the file does not load. A missing file is made
// empty (with its folders); a file that exists and does not load is left as it is.
bool LoadCredentials(const std::wstring& path, ActivationCredentialMap& map);
bool LoadActivatedDevices(const std::wstring& path, ActivationRecordMap& map);
// Writes the whole list in key order, as ActivationListFile writes a list; false, the file kept, when it
// cannot be written (a PIN that cannot be protected is not written in the clear: the whole list is not
// written).
bool SaveCredentials(const std::wstring& path, const ActivationCredentialMap& map);
bool SaveActivatedDevices(const std::wstring& path, const ActivationRecordMap& map, bool isUpdate);

// One device element of each list as it is written: the attributes in their order, the values
// as given (the password in its stored form; the USB ids as their text).
std::wstring CredentialElement(const std::wstring& port, const std::wstring& userid,
                               const std::wstring& password, const std::wstring& instanceid,
                               const std::wstring& uniqueid);
std::wstring ActivatedDeviceElement(const std::wstring& port, bool autoauthenticate, bool usb, bool nonelcd,
                                    const std::wstring& model, const std::wstring& vid,
                                    const std::wstring& pid);

// The text by which the plug-in names a device: the port of a USB device, else its host name when
// it is shown by that, else its address.
std::wstring DeviceKey(const DeviceData& device);
// The selected device as the activation sees it; autoauth is left as it was. Always true.
bool FillScanActivationRecord(const DeviceData& device, ScanActivationRecord& record);

} // namespace ScanActivationFiles
