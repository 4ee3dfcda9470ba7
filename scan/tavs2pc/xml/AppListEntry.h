// One entry (`List`) of the application list the device shows on its panel, filled from one
// profile; the light class, the Pixop class and the USB road's template differ in a few rules.
#pragma once

#include <tinyxml.h>

#include <functional>
#include <string>

namespace SXMLProtocolHelper {

struct AppListRules {
    // FileFormat also from the old form (a single `type` with text).
    bool formatOldForm = false;
    // ScanSize Width and Height for "SIZE_CUSTOM".
    bool customSize = false;
    // DuplexScan only when basic has a `duplex` element.
    bool duplexOnlyWhenPresent = false;
    // Orientation from basic/scansize/orientation without default (else basic/orientation).
    bool orientationInScansize = false;
    // FileName, Darkness, OriginalType and Quality.
    bool lightExtras = false;
    // The extras and Orientation are created where the entry lacks them, Orientation last.
    bool createMissing = false;
    // Trace the missing basic/format/type.
    bool traceMissingFormat = false;
};

// Reads an element's text with a default (the caller's GetNodeText).
using NodeTextFn = std::function<std::string(TiXmlNode*, const std::string&)>;

// Fills `list` from `profile` as entry `number` (counted from 1).
void FillAppListEntry(TiXmlElement* profile, TiXmlElement* list, int number, const AppListRules& rules,
                      const NodeTextFn& nodeText);
// A new `List` holding the given elements without attributes.
TiXmlElement* NewAppListEntry(std::initializer_list<const char*> names);
// The application list document: declaration, root/S2PC_AppList.
void NewAppListDocument(TiXmlDocument& doc);
// The list printed with TinyXML's printer and passed through UTF-16 and back.
std::string PrintAppList(const TiXmlDocument& doc);

} // namespace SXMLProtocolHelper
