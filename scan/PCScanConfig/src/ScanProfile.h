// The configuration server's record of one stored scan profile and its form for the scan program:
// the PC-scan core's profile, read against the server's profile manager by the server's rules.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

#include "pcscan/ScanDeviceCaps.h"
#include "pcscan/ScanProfile.h"

class MsXmlWrapper;

namespace PCScanConfig {

class ScanProfileMgr;

class ScanProfile : public ::ScanProfile {
public:
    // How the server reads a stored profile: listed options without the device's defaults, the
    // custom size only for a custom-size profile, the duplex cleared first, the watermark's texts as
    // stored.
    static constexpr ReadRules kReadRules{false, true, true, true};

    // An empty record over the profile template, checked against the manager's device.
    ScanProfile(const std::wstring& templateXml, const ScanProfileMgr& mgr);
    ScanProfile& operator=(const ScanProfile&) = delete;
    // A copy over the same manager.
    std::unique_ptr<ScanProfile> Clone() const;

    // As ReadXml with the element's markup, read from the element itself where that reads the same.
    void ReadElement(const xmlNode* profile);
    // All ReadXml takes from the device's capabilities: one text read under equal keys gives equal
    // records.
    static std::vector<std::wstring> CapabilityReadKey(const ScanDeviceCaps& caps);
    // The profile's form for the scan program; empty when the template does not parse. Maps an OCR
    // selection to "FORMAT_BMP" and gives JPEG and PDF entries without a quality the default one.
    std::wstring GetScanXml();
    // Whether the device can scan the profile as it stands.
    bool IsUsableOnDevice() const;

private:
    ScanProfile(const ScanProfile&) = default;

    const ScanProfileMgr& mgr_;
};

} // namespace PCScanConfig
