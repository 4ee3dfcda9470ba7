// The status-monitor document as a file path or a text, and the supply parts read from it: the
// toner identifiers per colour and the OEM supply-order link.
#pragma once

#include <map>
#include <string>

namespace QVR::DeviceIO {

using CString = std::wstring;
// Colour name ("Black", "Magenta", "Yellow", "Cyan") -> identifiers, "|" between several.
using TonerIdMap = std::map<CString, CString>;

class StatusMonitorDocSource {
public:
    // Sets the document file; returns 1.
    int SetFilePath(const CString& path);

    // 1 when the document loaded, 0 when it did not.
    int ReadTonerIdentifiers(TonerIdMap& identifiers);
    // 1 with `url` set when the first child of URL is the OEM brand's http or https link, else 0.
    int GetOemOrderUrl(CString& url);

    CString m_filePath; // used when not empty
    CString m_xmlText;
};

} // namespace QVR::DeviceIO
