// The per-user files of the fax-to-PC activation under "FaxConfig": the credential list
// "pcfaxactivationcred.xml" and the activated-device list "FaxActivatedDeviceInfo.xml" (the task
// list "tav.xml" is the shared task-data file). Other programs of the suite read them by the same
// rules.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "FaxActivationCredentials.h"
#include "common/DeviceData.h"

using FaxCredentialMap = std::map<std::wstring, FaxActivationCredentials>;
using FaxDeviceMap = std::map<std::wstring, DeviceData>;

namespace FaxActivationFiles {

// "<folder>/FaxConfig/tav.xml", ".../pcfaxactivationcred.xml", ".../FaxActivatedDeviceInfo.xml".
std::wstring TaskFilePath(const std::wstring& folder);
std::wstring CredentialFilePath(const std::wstring& folder);
std::wstring DeviceFilePath(const std::wstring& folder);

// The emptied map from the file; false when it does not load (a missing file is made empty, with
// its folders; one that is there and does not load is left as it is).
bool LoadCredentials(const std::wstring& path, FaxCredentialMap& map);
bool LoadDevices(const std::wstring& path, FaxDeviceMap& map);
// The text of a file read into the emptied map; false when it does not parse.
bool ReadCredentials(const std::string& bytes, FaxCredentialMap& map);
bool ReadDevices(const std::string& bytes, FaxDeviceMap& map);
// The whole list written in key order, values escaped; false, the file kept, when it cannot be.
bool SaveCredentials(const std::wstring& path, const FaxCredentialMap& map);
bool SaveDevices(const std::wstring& path, const FaxDeviceMap& map);
// The files' texts.
std::wstring CredentialText(const FaxCredentialMap& map);
std::wstring DeviceText(const FaxDeviceMap& map);

// Lower-case hexadecimal without prefix, at least 4 digits.
std::wstring WriteHex(std::uint16_t value);

// Whether two keys are equal without regard to ASCII letter case.
bool CompareNoCase(const std::wstring& a, const std::wstring& b);

// The entry of a key: the exact one, else the first in key order equal to it but for letter case.
template <class Map> auto Find(Map& map, const std::wstring& key) -> decltype(map.begin())
{
    auto it = map.find(key);
    if (it != map.end())
        return it;
    for (it = map.begin(); it != map.end(); ++it)
        if (CompareNoCase(it->first, key))
            return it;
    return map.end();
}
// The first entry in key order equal to the key but for letter case.
template <class Map> auto FindNoCase(Map& map, const std::wstring& key) -> decltype(map.begin())
{
    for (auto it = map.begin(); it != map.end(); ++it)
        if (CompareNoCase(it->first, key))
            return it;
    return map.end();
}

} // namespace FaxActivationFiles
