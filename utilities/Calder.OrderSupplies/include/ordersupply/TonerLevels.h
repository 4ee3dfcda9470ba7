// A device's toners and the link for ordering them: the toner identifiers and the link from its
// status-monitor document, the levels from bytes 4 to 7 of its 8-byte status word.
#pragma once

#include <map>
#include <string>

#include <libxml/tree.h>

#include "plat/types.h"

namespace Alert::DevIO {
class USBAlDeviceIO2;
}

namespace OrderSupply {

class NWAlDeviceIO2;

// Colour ("Black", "Cyan", "Magenta", "Yellow") to its toner identifiers ("|" between several),
// and colour to its level in decimal; both in that order.
using ColourIds = std::map<std::wstring, std::wstring>;
using ColourLevels = std::map<std::wstring, std::wstring>;

// The toner identifiers of a loaded status-monitor document into the map.
void TonerIdsOf(xmlDoc* doc, ColourIds& ids);
// The document's order link when it is a web address; empty otherwise.
std::wstring OrderUrlOf(xmlDoc* doc);
// The toner identifiers of the document (the fallback path only when the first is empty): 1, or 0
// (map unchanged) when it does not load.
int ReadTonerIds(const std::wstring& document, const std::wstring& fallback, ColourIds& ids);
// The document's order link (the text of "URL/TonerOrder"): true; else the OEM's order link, false.
// Only an http or https link is taken from either; none gives an empty link.
bool ReadOrderUrl(const std::wstring& document, const std::wstring& fallback, std::wstring& link);
// Whether a link may be opened as the order link: http or https.
bool IsWebLink(const std::wstring& link);
// The levels of the status word's bytes 4 to 7, one a colour in map order.
void FillLevels(const BYTE status[8], const ColourIds& ids, ColourLevels& levels);

// A network device: the status word over SNMP, then the link and the identifiers: 0, or
// 0x8000065B (nothing set when the status read fails; the link set when the document fails).
long ReadNetworkTonerLevels(NWAlDeviceIO2& device, std::wstring& link, ColourIds& ids, ColourLevels& levels,
                            const std::wstring& document);
// A USB device the caller opened: the link and the identifiers, then the status word by vendor
// request 02 00 00. 0; a status word that cannot be read gives no levels.
long ReadUsbTonerLevels(Alert::DevIO::USBAlDeviceIO2& device, std::wstring& link, ColourIds& ids,
                        ColourLevels& levels, const std::wstring& document);

} // namespace OrderSupply
