// One fax port's settings: its name, its device (a host name or address of a network device, or
// none for a local one), the network flag and the SNMP community; kept under the monitor's Ports key
// in the hive of the account the port service runs as (a file in its own state folder, which it may
// write), read from the machine hive where that holds none (an older install's), and exchanged on the
// administration channel as PortSettingsData: u32 0, u32 total size, then the port name, the device name, a
// u8 network flag and the community, the texts in the ANSI code page and each ended by a zero. An older
// record has no 8-byte head and holds the port name and the device name only.
#pragma once

#include <plat/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kMonitorName[] = "CALDER PC Fax Port";
inline constexpr wchar_t kMonitorNameW[] = L"CALDER PC Fax Port";
inline constexpr wchar_t kMonitorsKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
// Texts are cut to fit 260 bytes with their terminator.
inline constexpr std::size_t kMaxSettingText = 259;

class PortSettings {
public:
    std::string portName;
    std::string deviceName;
    std::string community;
    bool network = false;

    // The subkey names of the monitor's Ports key in the machine hive, then those only the
    // service's own hive has.
    static HRESULT EnumPortNames(std::vector<std::string>& names);
    // Device name, community and network flag of the port named in the record: the service's own
    // key of the port, else the machine hive's.
    HRESULT Load();
    // Writes them into the service's own key of the port, and removes the older "IP Address"
    // value there; the failure of the write when it fails.
    HRESULT Save() const;

    // The record as PortSettingsData, and back: Deserialize never reads past `size` bytes, and
    // refuses a record that is not one (E_INVALIDARG).
    std::string Serialize() const;
    HRESULT Deserialize(const void* data, std::size_t size);

    bool operator==(const PortSettings&) const = default;
};

// The key of a port's settings.
std::wstring PortSettingsKey(const std::string& portName);
