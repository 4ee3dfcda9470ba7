// The configuration server's record of one stored scan profile and its form for the scan program.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

#include "WatermarkInfo.h"
#include "pcscan/OutputFormatTable.h"
#include "pcscan/ScanDeviceCaps.h"

class MsXmlWrapper;

namespace PCScanConfig {

class ScanProfileMgr;

class ScanProfile {
public:
    // An empty record over the profile template, checked against the manager's device.
    ScanProfile(const std::wstring& templateXml, const ScanProfileMgr& mgr);
    ScanProfile& operator=(const ScanProfile&) = delete;
    // A copy over the same manager.
    std::unique_ptr<ScanProfile> Clone() const;

    // Sets the members from a stored "profile" element; a text that does not parse changes nothing.
    void ReadXml(const std::wstring& xml);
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

    std::wstring name;
    std::wstring imageType;
    std::wstring resolution;
    std::wstring scanSize;
    std::wstring saveTo;
    std::wstring duplex;
    std::wstring originalType;
    std::wstring darkness;
    std::wstring orientation;
    std::wstring quality;
    std::wstring customWidth;
    std::wstring customHeight;
    std::wstring customUnit;
    std::wstring filePrefix;
    std::wstring fileDecoration;
    std::wstring selectedFormat;
    std::wstring defaultQuality;
    OutputFormatTable formats;
    std::wstring ocrLanguage;
    bool deleteOnOcr = false;
    std::wstring actionType;
    std::wstring actionApplication;
    bool descreen = false;
    bool fringeScreen = false;
    bool autoExposure = false;
    bool autoColorBalance = false;
    bool backgroundRemoval = false;
    std::wstring backgroundRemovalType;
    std::wstring backgroundRemovalAmount;
    bool autoCrop = false;
    bool autoStraighten = false;
    bool autoRotation = false;
    std::wstring autoRotationType;
    std::wstring autoRotationLtoR;
    bool blankPageDetection = false;
    std::wstring blankPageDetectionType;
    bool barcodeSeparation = false;
    bool watermarkEnabled = false;
    WatermarkInfo watermark;
    std::wstring watermarkKind;
    std::wstring templateXml;

private:
    ScanProfile(const ScanProfile&) = default;
    // The members from a loaded profile document.
    void Read(MsXmlWrapper& doc);

    const ScanProfileMgr& mgr_;
};

} // namespace PCScanConfig
