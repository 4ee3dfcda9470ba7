// The configuration server's reading of a profile's watermark and its form for the scan program:
// the settings page's record, stored texts kept as they are.
#pragma once

#include <libxml/tree.h>

#include <string>

#include "common/XmlTextElement.h"
#include "pcscan/WatermarkInfo.h"

class MsXmlWrapper;

namespace PCScanConfig {

class ScanProfileMgr;

class WatermarkInfo : public ::WatermarkInfo {
public:
    // Sets the members from a stored "info" element as its texts stand; a text that does not parse
    // changes nothing.
    void ReadInfoXml(const std::wstring& xml);
    // As ReadInfoXml with the element's markup, read from the element itself where that reads the same.
    void ReadInfoElement(const xmlNode* info);
    // The "info" element for the scan program: colour in red-green-blue order, style and angle type
    // as the option lists' identifiers, the shade as a fraction (an empty shade becomes "0").
    std::wstring GetScanInfoXml(const ScanProfileMgr& mgr);
    // The same "info" element as elements.
    XmlTextElement GetScanInfo(const ScanProfileMgr& mgr);

private:
    void ReadInfo(const MsXmlWrapper& doc);
};

} // namespace PCScanConfig
