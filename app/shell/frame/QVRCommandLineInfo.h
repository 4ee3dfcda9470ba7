// The parsed command line of the main application, and the record a second instance hands over.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QVRCommandLineInfo {
public:
    std::wstring m_addresses;
    std::wstring m_mainCommand = L"show";
    std::wstring m_listAction;
    std::wstring m_connectValue;
    std::wstring m_tabRequest;
    bool m_isUsb = false;
    bool m_hasCommand = false;
    bool m_silent = false;
    std::wstring m_udlAction;

    // Reads one token whose leading "/" or "-" is already removed; flag and last are not used.
    void ParseParam(const std::wstring& param, bool flag, bool last);
    // Parses every argument after the program name, removing a leading "/" or "-" from each.
    void ParseCommandLine(const std::vector<std::wstring>& arguments);

    bool operator==(const QVRCommandLineInfo&) const = default;

    // The hand-over record: a fixed header, then each field by value. At most kMaxRecordBytes.
    std::string Serialize() const;
    // Reads a hand-over record; nothing when it is malformed, too long or not a command record.
    static std::optional<QVRCommandLineInfo> Deserialize(std::string_view bytes);

    // The longest text field, in UTF-16 code units, and the longest record.
    static constexpr std::size_t kMaxFieldUnits = 2048;
    static constexpr std::size_t kMaxRecordBytes = 8 + 6 * (2 + 2 * kMaxFieldUnits) + 3;
};
