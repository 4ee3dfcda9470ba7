// The merge of the device's scan selection (root/S2PC_Select) into the chosen profile of a scan
// settings document, shared by the protocol classes and the USB road's document.
#pragma once

#include <tinyxml.h>

#include <string>

namespace SXMLProtocolHelper {

// Which trace texts the merge writes: the protocol classes' or the USB road's.
enum class MergeTraces { Protocol, Usb };

// Parses `selection`, writes the chosen 0-based profile index to `*index` and merges the selection
// into that profile of `doc`; 0 when merged, -1 on any failure.
int MergeSelection(TiXmlDocument& doc, const std::string& selection, int* index, MergeTraces traces);
// Overwrites the profile's settings with the selection's values; always 0.
int ApplySelection(TiXmlElement* select, TiXmlElement* profile);

} // namespace SXMLProtocolHelper
