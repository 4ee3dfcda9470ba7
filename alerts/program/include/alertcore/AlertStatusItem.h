// One reported status of a device: its 8 bytes (byte 0 carries the level bits), whether they were
// filled, its message and time.
#pragma once

#include <string>

namespace Alert {

struct AlertStatusItem {
    // The level bits of byte 0.
    static constexpr unsigned char kInformation = 0x01;
    static constexpr unsigned char kWarning = 0x02;
    static constexpr unsigned char kError = 0x04;

    unsigned char status[8] = {};
    int valid = 0;
    std::wstring message;
    std::wstring time;

    // The 8 bytes as 16 lower-case hexadecimal digits.
    std::wstring ValueText() const;
    // The item of a value text (valid when it has 16 hexadecimal digits); false otherwise.
    static bool FromValueText(const std::wstring& text, AlertStatusItem& item);
    // Both valid and their first four status bytes alike.
    bool Equals(const AlertStatusItem& other) const;
};

} // namespace Alert
