// The scan-profile protocol: application list, merge of the device's selection and the profile
// readers, as the light and the Pixop classes implement them.
#pragma once

#include <string>

namespace SXMLProtocolHelper {

class IScanXMLProtocol {
public:
    // Owners that hold only the interface destroy the object through it.
    virtual ~IScanXMLProtocol() = default;

    virtual std::string get_XML_SCAN_APP_LIST() = 0;
    virtual int SetSource(const char* text) = 0;
    virtual int SetSource(std::string& text) = 0;
    virtual int merge_XML_SCAN_SET_OPTION(std::string selection, int* index) = 0;
    virtual std::string GetColorMode(int index) = 0;
    virtual std::string GetXMLString() = 0;
    virtual const char* GetXMLCString() = 0;
    virtual int getOCR(int index) = 0;
    virtual int getOCRLang(int index) = 0;
    virtual int getOCRFormat(int index) = 0;
    virtual int getOCRDeleteSrc(int index) = 0;
    virtual int getNotification(int index) = 0;
    virtual std::string getAppExePath(std::string& appId) = 0;
    virtual std::string getApplication(int index) = 0;
    virtual std::string getAfterActionType(int index) = 0;
    virtual std::string getAppName(int index) = 0;
    virtual std::string getFileType(int index) = 0;
    virtual int getToEmail(int index) = 0;
    virtual std::string getAppExeParam(std::string& appId) = 0;
    virtual int getFileDeco(int index) = 0;
    virtual std::wstring getFilePrefix(int index) = 0;
    virtual std::wstring getSaveTo(int index) = 0;
    virtual std::wstring GetOutputFileName(int index) = 0;
};

} // namespace SXMLProtocolHelper
