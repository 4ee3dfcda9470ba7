// The watermark of a scan profile: its kind and settings, read from and written as the profile
// document's "info" element, in the stored form and in the settings page's form.
#pragma once

#include <list>
#include <string>

#include "common/XmlTextElement.h"

#include <libxml/tree.h>

class MsXmlWrapper;
class ScanProfile;

class WatermarkInfo {
public:
    // The stored "info" element.
    std::wstring GetInfoXml() const;
    // The page form: translated style and angle type, the page's attribute order of "angleamount"
    // and "firstpageonly" disabled for a flatbed device.
    std::wstring GetPageInfoXml() const;
    // The same two forms as elements.
    XmlTextElement GetInfo() const;
    XmlTextElement GetPageInfo() const;
    // Sets the members from an "info" element; a text that does not parse changes nothing. Codes of
    // style and angle type become their names, unless they are kept as stored (the configuration
    // server's reading).
    void ReadInfoXml(const std::wstring& xml, bool namesAsStored = false);
    // As ReadInfoXml with the element's markup, read from the element itself where that reads the same.
    void ReadInfoElement(const xmlNode* info, bool namesAsStored = false);

    std::wstring type;
    std::wstring selected;
    std::list<std::wstring> texts;
    std::wstring font;
    std::wstring size;
    std::wstring color;
    std::wstring style;
    std::wstring shade;
    std::wstring angleType;
    std::wstring angleAmount;
    std::wstring imageFile;
    bool firstPageOnly = false;

private:
    void ReadInfo(const MsXmlWrapper& doc, bool namesAsStored);
    // The "info" element with the given style, angle type, "angleamount" element and "firstpageonly".
    XmlTextElement Info(const std::wstring& styleText, const std::wstring& angleTypeText,
                        XmlTextElement amountElement, XmlTextElement firstPageElement) const;
};

// Sets the profile's watermark from a "watermark" element; nothing without a profile.
void ApplyWatermarkXml(ScanProfile* profile, const std::wstring& xml);
// The "watermark" element of the profile's page form; empty without a profile.
std::wstring GetWatermarkXml(ScanProfile* profile);
