// The scan settings document the scan program asks for: the selected device's addresses and modes,
// the OCR flag, the application list and its profiles in the scan program's form.
#pragma once

#include <string>

namespace PCScanConfig {

class ScanProfileMgr;

// The number of profiles not named exactly "Default".
int CountUserProfiles(const ScanProfileMgr& mgr);
// The document for the user profile at index (all of them for a negative index); the manager's
// device must be selected. Renders each chosen profile (its record changes as GetScanXml says).
std::wstring BuildScanProfileList(ScanProfileMgr& mgr, int index);

} // namespace PCScanConfig
