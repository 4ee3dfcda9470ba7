// The scan-to-PC part of a device's capability document: the application-list and
// user-selection request paths and the model name.
#pragma once

#include "SXMLHelper.h"

#include <string>

namespace SXMLProtocolHelper {

class SCapXmlProtocol : public SXMLHelper {
public:
    SCapXmlProtocol();
    explicit SCapXmlProtocol(const char* text);
    explicit SCapXmlProtocol(const std::string& text);
    ~SCapXmlProtocol();

    // Parses the capability text; 0 after a parse error, else 1.
    int SetSource(const char* text);
    int SetSource(const std::string& text);
    // The application-list path, "/QVR/ScanFaxToPC.cgi" when missing or empty.
    std::string GetPostURL();
    // The user-selection path, "/QVR/UserSelect.xml" when missing or empty.
    std::string GetGetURL();
    // The model name, empty when missing.
    std::string GetModelName();
};

} // namespace SXMLProtocolHelper
