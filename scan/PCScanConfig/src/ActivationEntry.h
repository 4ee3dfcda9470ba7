// One device's scan-to-PC or fax-to-PC credentials as an activation list holds them; in memory the
// PIN is its digest.
#pragma once

#include <string>

class ActivationEntry {
public:
    // Fills the entry from a "device" element's text; a text that does not parse changes nothing.
    // The PIN of `binding` + the device key is unprotected and replaced by its digest; a protected
    // PIN that does not open leaves the entry unusable (it matches no device).
    void Parse(const std::wstring& xml, const std::wstring& binding);
    // The "device" element with the PIN protected under `binding` + the device key; false when it
    // cannot be protected.
    bool ToXml(const std::wstring& binding, std::wstring& xml) const;

    std::wstring deviceKey;
    std::wstring userId;
    std::wstring password;
    std::wstring instanceId;
    std::wstring uniqueId;
    bool taken = false;
    bool unusable = false;
};

// The digest a registration carries as the PIN: MD5 in small hexadecimal digits of the whole
// narrow text; empty for an empty PIN.
std::wstring PinDigest(const std::wstring& pin);
