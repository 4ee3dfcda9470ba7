// The configuration server's form of a profile's watermark for the scan program; the watermark itself
// is the PC-scan core's record, read with its texts as stored.
#pragma once

#include <string>

#include "common/XmlTextElement.h"
#include "pcscan/WatermarkInfo.h"

namespace PCScanConfig {

class ScanProfileMgr;

// The "info" element for the scan program: colour in red-green-blue order, style and angle type as
// the option lists' identifiers, the shade as a fraction (an empty shade becomes "0").
XmlTextElement GetScanInfo(::WatermarkInfo& info, const ScanProfileMgr& mgr);
// The same "info" element as markup.
std::wstring GetScanInfoXml(::WatermarkInfo& info, const ScanProfileMgr& mgr);

} // namespace PCScanConfig
