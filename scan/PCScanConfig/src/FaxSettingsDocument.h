// The PC-fax settings as the configuration server hands them on: the fax profile record and the scan
// program's "pcfaxsettings" document of a device, from the settings file read with the server's
// first-start values, and the deletion of a device's fax task.
#pragma once

#include <string>

#include "PCScanConfig/QVRPCScanConfigTypes.h"
#include "RaDorConfig.h"

namespace PCScanConfig {

// The server's first-start values: the pictures folder and the prefix "FAX_"; opening a fax and
// doing nothing stay as they were.
inline const RaDorConfig::Defaults kFaxSettingsDefaults{true, L"FAX_", false};

// The settings file read, the device selected.
RaDorConfig LoadFaxSettings(const std::wstring& deviceKey);
// The "pcfaxsettings" document, one line, values escaped; the file's application list as it stands.
std::wstring GetFaxSettingsXml(const RaDorConfig& settings);
// The storage settings given to the record; fields whose source has no listed value keep what the
// caller put there, texts too long for their field are cut at a character.
void FillFaxProfile(const RaDorConfig& settings, tagQVR_FAX_PROFILE& profile);
// With the delete flag, asks the spooler companion to delete the device's fax task; the file is not
// touched. Always false.
bool SetFax2PCStatus(const std::wstring& deviceKey, bool deleteFlag);

} // namespace PCScanConfig
