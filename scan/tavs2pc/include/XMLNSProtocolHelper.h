// The settings documents the task callback loads on its own: the USB road's scan settings
// (application list from the template file, merge of the device's selection) and the fax-to-PC
// settings.
#pragma once

#include <tinyxml.h>

#include <string>

namespace XMLNSProtocolLPixop {

// The scan settings document "pcscanconfig.xml" of a USB device.
class qvrscanxml : public TiXmlDocument {
public:
    qvrscanxml();
    ~qvrscanxml() override;

    // Parses UTF-8 text and removes the default profile; 0 when a profile is left, else -1.
    int Load(const std::string& text);
    // The application list from the template file "Scan2PC_AppList.xml"; empty on any failure.
    std::string get_XML_SCAN_APP_LIST();
    // Merges the device's selection into the chosen profile; 0 when merged, -1 on failure.
    int merge_XML_SCAN_SET_OPTION(std::string selection, int* index);
    // The selection's values written into the profile; always 0.
    int deviceprofile2qvrprofile(TiXmlElement* select, TiXmlElement* profile);
    // Fills a template entry from a profile as entry `number`; always 0.
    int qvrprofile2deviceprofile(TiXmlElement* profile, TiXmlElement* entry, int number);
    // The document printed by TinyXML's printer.
    std::string ToString();
    // pcscansettings/profiles, or null.
    TiXmlElement* GetProfilesNode();
    // The Value of pcscansettings/UIType, empty when missing.
    std::string GetUIType();
    // The element's text when its first child is a text node, else `def`.
    std::string GetNodeText(TiXmlNode* node, std::string def);
};

} // namespace XMLNSProtocolLPixop

namespace XMLNSProtocol {

// The fax-to-PC settings document "pcfaxconfig.xml".
class pcfaxconfig : public TiXmlDocument {
public:
    pcfaxconfig();
    ~pcfaxconfig() override;

    // Parses UTF-8 text; 0 when it is not empty and well-formed, else -1.
    int Load(const std::string& text);
    // The document printed by TinyXML's printer.
    std::string ToString();

    // The settings readers: each walks a fixed path from the root and answers the element's text
    // (a number: a negative one reads as 0), a fixed default when the element is absent or empty.
    std::wstring getSaveTo();
    std::string getimageformat();
    std::wstring getprefix();
    int getprefixdeco();
    int getnotify();
    int getemailoption();
    int getlinkapp();
    // The selected application's id in the system code page.
    std::string getlinkappid();
    // The name of the selected application's entry; empty without one.
    std::string getAppName();
    // The program path and parameter template of the entry of `id` (upper-cased in place).
    std::wstring getAppExePath(std::string& id);
    std::wstring getAppCmd(std::string& id);
    // The applicationlist entry of `id` (upper-cased in place), compared in any letter case; the
    // first in document order wins; null when there is none.
    TiXmlElement* findApplication(std::string& id);
};

} // namespace XMLNSProtocol
