// The common base of the scan protocol classes: one TinyXML document loaded from text and printed
// back, element texts with a default, the creation date and time for output names, and static
// questions on a whole profile or capability text.
#pragma once

#include <tinyxml.h>

#include <string>

namespace SXMLProtocolHelper {

class SXMLHelper {
public:
    SXMLHelper();
    ~SXMLHelper();

    // Parses UTF-8 text into the document; 1 without a parse error, else 0.
    int SetSource(const char* text);
    int SetSource(const std::string& text);
    // The owned document.
    TiXmlDocument& getDocument() { return m_doc; }
    // The document printed by TinyXML's printer (four blanks per level, "\n" after each line).
    std::string GetXMLString();
    // The same text; it stays valid until the next call on this helper.
    const char* GetXMLCString();
    // A new element `name` appended as the last child of `parent`.
    TiXmlNode* AddChildElement(TiXmlNode* parent, const char* name);
    // The text of an element whose first child is a text node, else `def` (also for empty text).
    std::string GetNodeText(TiXmlNode* node, std::string def);
    // Whether the own document asks for the light scan session.
    int GetScanMethod();
    // Whether the own profile document asks for the Keshen OCR engine ("1").
    int GetKeshenOcrSupport();

    // 1 when the text parses without a TinyXML error.
    static int IsXMLDocument(const std::string& text);
    // 1 when a capability or profile text names the scan method "Light Pixop".
    static int GetScanMethod(const std::string& text);
    // The user-selection path of a capability or profile text, or "".
    static std::string GetGetURL(const std::string& text);
    // The application-list path of a capability or profile text, or "".
    static std::string GetPostURL(const std::string& text);

    // The creation date ("YYYYMMDD") and time ("HHMMSSmmm") of this helper.
    const std::wstring& CreationDate() const { return m_strDate; }
    const std::wstring& CreationTime() const { return m_strTime; }

protected:
    TiXmlDocument m_doc;

private:
    std::string m_strComponent;
    std::wstring m_strDate;
    std::wstring m_strTime;
    std::string m_cString;
};

} // namespace SXMLProtocolHelper
