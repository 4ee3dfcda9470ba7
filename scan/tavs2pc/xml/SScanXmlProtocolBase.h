// What the light and the Pixop protocol classes share: loading the profile document without its
// default profile, profile addressing, the merge of the device's selection and the profile readers.
#pragma once

#include "IScanXMLProtocol.h"
#include "SXMLHelper.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace SXMLProtocolHelper {

class SScanXmlProtocolBase : public SXMLHelper, public IScanXMLProtocol {
public:
    int SetSource(const char* text) override;
    int SetSource(std::string& text) override;
    int merge_XML_SCAN_SET_OPTION(std::string selection, int* index) override;
    std::string GetColorMode(int index) override;
    std::string GetXMLString() override;
    const char* GetXMLCString() override;
    int getOCR(int index) override;
    int getOCRLang(int index) override;
    int getOCRFormat(int index) override;
    int getOCRDeleteSrc(int index) override;
    int getNotification(int index) override;
    std::string getAppExePath(std::string& appId) override;
    std::string getApplication(int index) override;
    std::string getAfterActionType(int index) override;
    std::string getAppName(int index) override;
    std::string getFileType(int index) override;
    int getToEmail(int index) override;
    std::string getAppExeParam(std::string& appId) override;
    int getFileDeco(int index) override;
    std::wstring getFilePrefix(int index) override;
    std::wstring getSaveTo(int index) override;
    std::wstring GetOutputFileName(int index) override;
    // basic/imagetype, basic/resolution, basic/scansize/type and basic/duplex, with their defaults.
    std::string getColor(int index);
    std::string getResolution(int index);
    std::string getScansize(int index);
    // An attribute of basic/scansize/custom ("unit") or of its width or height element ("value");
    // nullopt when missing.
    std::optional<std::string> getCustomSizeAttribute(int index, const char* element, const char* name);
    std::string getDuplex(int index);

    // The index-th profile (a negative index gives the first), or null.
    TiXmlElement* GetProfileNode(int index);
    // The application-list entry whose id matches `appId` in any case; upper-cases `appId` when the
    // document has an application list.
    TiXmlElement* GetApplicationNode(std::string& appId);
    // The selection's values written into the chosen profile; always 0.
    int deviceprofile2qvrprofile(TiXmlElement* select, TiXmlElement* profile);

protected:
    // The class's full name, as some trace lines show it.
    virtual const char* ClassName() const = 0;
    // Whether this is the light class (its SetSource traces, its getSaveTo does not).
    virtual bool IsLight() const = 0;
    // The application list: one entry per profile, each made by `makeEntry` and filled by `fill`.
    std::string BuildAppList(const std::function<TiXmlElement*()>& makeEntry,
                             const std::function<void(TiXmlElement*, TiXmlElement*, int)>& fill);
    // Parses the constructors' text, keeping every profile.
    void ParseForConstructor(const char* text);
    // The text below the profile at `path`, or `def`.
    std::string ReadText(int index, std::initializer_list<const char*> path, const std::string& def);
    // The same text below a given node.
    std::string ReadTextBelow(TiXmlNode* node, std::initializer_list<const char*> path,
                              const std::string& def);
};

} // namespace SXMLProtocolHelper
