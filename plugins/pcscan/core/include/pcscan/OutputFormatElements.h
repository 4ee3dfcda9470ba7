// The output formats of a profile document as its "type" elements under "/profile/basic/format":
// each format's quality read from them, and one element per format written.
#pragma once

#include <string>

#include "pcscan/OutputFormatTable.h"

class MsXmlWrapper;

// Gives each entry ("IMG_" + id, else "OCR_" + id) the quality its "type" element holds.
void ReadFormatQualities(MsXmlWrapper& doc, OutputFormatTable& formats);
// One "type" element per format id with its quality (JPEG and PDF without one get the default,
// in the table too), "isSelected" on the selected one; whether the selected format is among them.
bool WriteFormatElements(MsXmlWrapper& doc, OutputFormatTable& formats, const std::wstring& selectedFormat,
                         const std::wstring& defaultQuality);
