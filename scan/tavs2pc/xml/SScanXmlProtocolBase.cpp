// The profile document and its readers, shared by the light and the Pixop protocol classes.
#include "SScanXmlProtocolBase.h"

#include "AppListEntry.h"
#include "ProfileList.h"
#include "SelectionMerge.h"
#include "TavS2PCLog.h"
#include "XmlNodes.h"

#include <plat/text.h>

namespace SXMLProtocolHelper {
namespace {

// A UTF-8 element text in the ANSI code page.
std::string ToAnsi(const std::string& utf8)
{
    return plat::toCodePage(plat::fromUtf8(utf8));
}

} // namespace

// Parses the constructors' text, keeping every profile.
void SScanXmlProtocolBase::ParseForConstructor(const char* text)
{
    ParseXml(m_doc, text ? text : "", TIXML_ENCODING_UTF8);
    if (m_doc.Error())
        S2PC_TRACE(" ERROR : %s : %s \n", m_doc.ErrorDesc(), m_doc.Value());
}

// Loads a document text.
int SScanXmlProtocolBase::SetSource(const char* text)
{
    S2PC_METHOD_TRACE();
    if (IsLight())
        S2PC_TRACE(" SetSource()\n");
    ParseXml(m_doc, text ? text : "", TIXML_ENCODING_UTF8);
    if (m_doc.Error()) {
        S2PC_TRACE(" ERROR : %s : %s \n", m_doc.ErrorDesc(), m_doc.Value());
        return 0;
    }
    if (RemoveDefaultProfile(&m_doc) == 0) {
        S2PC_TRACE(" return FAIL(-1) \n");
        return 0;
    }
    return 1;
}

// Loads a document text.
int SScanXmlProtocolBase::SetSource(std::string& text)
{
    return SetSource(text.c_str());
}

// Merges the device's selection into the chosen profile.
int SScanXmlProtocolBase::merge_XML_SCAN_SET_OPTION(std::string selection, int* index)
{
    S2PC_METHOD_TRACE();
    return MergeSelection(m_doc, selection, index, MergeTraces::Protocol);
}

// The selection's values written into the chosen profile; always 0.
int SScanXmlProtocolBase::deviceprofile2qvrprofile(TiXmlElement* select, TiXmlElement* profile)
{
    return ApplySelection(select, profile);
}

std::string
// The application list from the profiles.
SScanXmlProtocolBase::BuildAppList(const std::function<TiXmlElement*()>& makeEntry,
                                   const std::function<void(TiXmlElement*, TiXmlElement*, int)>& fill)
{
    S2PC_TRACE(" get_XML_SCAN_APP_LIST()\n");
    TiXmlElement* profiles = ProfilesNode(&m_doc);
    if (!profiles) {
        S2PC_TRACE(" Could not find profiles node. Error='%s'. Exiting. \n", m_doc.ErrorDesc());
        return {};
    }
    TiXmlDocument list;
    NewAppListDocument(list);
    TiXmlElement* appList = FindPath(&list, {"root", "S2PC_AppList"});
    int number = 1;
    for (TiXmlElement* p = FirstChildElement(profiles, "profile"); p; p = p->NextSiblingElement("profile"))
        fill(p, appList->LinkEndChild(makeEntry())->ToElement(), number++);
    return PrintAppList(list);
}

// The index-th profile (a negative index gives the first), or null.
TiXmlElement* SScanXmlProtocolBase::GetProfileNode(int index)
{
    return NthProfile(ProfilesNode(&m_doc), index);
}

// The text below a node, or its default.
std::string SScanXmlProtocolBase::ReadTextBelow(TiXmlNode* node, std::initializer_list<const char*> path,
                                                const std::string& def)
{
    return GetNodeText(node ? FindPath(node, path) : nullptr, def);
}

// The text below a profile, or its default.
std::string SScanXmlProtocolBase::ReadText(int index, std::initializer_list<const char*> path,
                                           const std::string& def)
{
    return ReadTextBelow(GetProfileNode(index), path, def);
}

// The colour mode of a profile.
std::string SScanXmlProtocolBase::GetColorMode(int index)
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" GetColorMode()\n");
    std::string v;
    if (TiXmlElement* e = FindPath(GetProfileNode(index), {"basic", "imagetype"})) {
        v = ElementText(e);
        if (v.empty())
            v = "COLOR_TRUE";
    }
    S2PC_TRACE(" imagetype : %s\n", v.c_str());
    return v;
}

// Reads color of a profile.
std::string SScanXmlProtocolBase::getColor(int index)
{
    std::string v = ReadText(index, {"basic", "imagetype"}, "COLOR_TRUE");
    S2PC_TRACE(" getColor : %s \n", v.c_str());
    return v;
}

// Reads resolution of a profile.
std::string SScanXmlProtocolBase::getResolution(int index)
{
    std::string v = ReadText(index, {"basic", "resolution"}, "DPI_300");
    S2PC_TRACE(" getResolution : %s \n", v.c_str());
    return v;
}

// Reads scansize of a profile.
std::string SScanXmlProtocolBase::getScansize(int index)
{
    std::string v = ReadText(index, {"basic", "scansize", "type"}, "SIZE_A4");
    S2PC_TRACE(" getScansize : %s \n", v.c_str());
    return v;
}

std::optional<std::string> SScanXmlProtocolBase::getCustomSizeAttribute(int index, const char* element,
                                                                        const char* name)
{
    TiXmlElement* custom = FindPath(GetProfileNode(index), {"basic", "scansize", "custom"});
    TiXmlElement* e = custom && element ? FindPath(custom, {element}) : custom;
    if (!HasAttribute(e, name))
        return std::nullopt;
    return AttributeText(e, name);
}

// Reads duplex of a profile.
std::string SScanXmlProtocolBase::getDuplex(int index)
{
    std::string v = ReadText(index, {"basic", "duplex"}, "DUPLEX_OFF");
    S2PC_TRACE(" getDuplex : %s \n", v.c_str());
    return v;
}

// The profile document printed.
std::string SScanXmlProtocolBase::GetXMLString()
{
    return SXMLHelper::GetXMLString();
}

// The profile document printed, as a character string.
const char* SScanXmlProtocolBase::GetXMLCString()
{
    return SXMLHelper::GetXMLCString();
}

// The OCR switch of a profile.
int SScanXmlProtocolBase::getOCR(int index)
{
    std::string v = ReadText(index, {"basic", "ocr", "enabled"}, "0");
    S2PC_TRACE(" getOCR : %s \n", v.c_str());
    return ToCount(v);
}

// The OCR language code of a profile.
int SScanXmlProtocolBase::getOCRLang(int index)
{
    std::string v = ReadText(index, {"basic", "ocr", "ocrlanguage"}, "1");
    S2PC_TRACE(" getOCRLang : %s \n", v.c_str());
    return ToCount(v);
}

// The OCR output-format code of a profile.
int SScanXmlProtocolBase::getOCRFormat(int index)
{
    std::string v = ReadText(index, {"basic", "ocr", "ocrformat"}, "48");
    S2PC_TRACE(" getOCRFormat : %s \n", v.c_str());
    return ToCount(v);
}

// Whether a profile deletes the scanned source after OCR.
int SScanXmlProtocolBase::getOCRDeleteSrc(int index)
{
    std::string v = ReadText(index, {"basic", "ocr", "deleteonocr"}, "0");
    S2PC_TRACE(" getOCRDeleteSrc : %s \n", v.c_str());
    return ToCount(v);
}

// Whether a profile announces the saved result.
int SScanXmlProtocolBase::getNotification(int index)
{
    std::string v = ReadText(index, {"basic", "actionaftersaving", "notify"}, "0");
    S2PC_TRACE_DEBUG("%s::getNotification : %s (nProfileIndex=%d) \n", ClassName(), v.c_str(), index);
    return ToCount(v);
}

// The application-list entry whose id matches `appId` in any case.
TiXmlElement* SScanXmlProtocolBase::GetApplicationNode(std::string& appId)
{
    TiXmlElement* list = FindPath(&m_doc, {"pcscansettings", "applicationlist"});
    if (!list)
        return nullptr;
    appId = UpperAscii(appId);
    for (TiXmlElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement())
        if (HasAttribute(e, "id") && UpperAscii(AttributeText(e, "id")) == appId)
            return e;
    S2PC_TRACE(" Could not %s profiles node.\n", appId.c_str());
    return nullptr;
}

// The program path of an application.
std::string SScanXmlProtocolBase::getAppExePath(std::string& appId)
{
    TiXmlElement* app = GetApplicationNode(appId);
    std::string v = app ? ToAnsi(ReadTextBelow(app, {"location"}, "null")) : std::string();
    S2PC_TRACE(" getAppExePath : %s \n", v.c_str());
    return v;
}

// The application id a profile hands its result to.
std::string SScanXmlProtocolBase::getApplication(int index)
{
    std::string v = ToAnsi(ReadText(index, {"basic", "actionaftersaving", "application"}, "mspaint.exe"));
    S2PC_TRACE(" getApplication : %s \n", v.c_str());
    return v;
}

// What a profile does after saving.
std::string SScanXmlProtocolBase::getAfterActionType(int index)
{
    std::string v = ReadText(index, {"basic", "actionaftersaving", "type"}, "NONE");
    S2PC_TRACE(" getAfterActionType : %s \n", v.c_str());
    return v;
}

// The display name of a profile's application.
std::string SScanXmlProtocolBase::getAppName(int index)
{
    TiXmlElement* list = FindPath(&m_doc, {"pcscansettings", "applicationlist"});
    if (!list)
        return {};
    std::string id = UpperAscii(getApplication(index));
    for (TiXmlElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (HasAttribute(e, "id") && UpperAscii(AttributeText(e, "id")) == id) {
            std::string name = ElementText(FirstChildElement(e, "name"));
            S2PC_TRACE(" AppName : %s\n", name.c_str());
            return name;
        }
    }
    return {};
}

// The file-format id of a profile.
std::string SScanXmlProtocolBase::getFileType(int index)
{
    std::string v;
    if (TiXmlElement* format = FindPath(GetProfileNode(index), {"basic", "format"})) {
        TiXmlElement* first = FirstChildElement(format, "type");
        if (HasAttribute(first, "id")) {
            for (TiXmlElement* t = first; t; t = t->NextSiblingElement("type")) {
                if (ToInt(AttributeText(t, "isSelected")) == 1) {
                    v = AttributeText(t, "id");
                    break;
                }
            }
        } else {
            v = GetNodeText(first, "FORMAT_BMP");
        }
    }
    S2PC_TRACE(" getFileType : %s \n", v.c_str());
    return v;
}

// Whether a profile mails the result.
int SScanXmlProtocolBase::getToEmail(int index)
{
    std::string v = ReadText(index, {"basic", "actionaftersaving", "toemail"}, "0");
    S2PC_TRACE(" getToEmail : %s \n", v.c_str());
    return ToCount(v);
}

// The command-line template of an application.
std::string SScanXmlProtocolBase::getAppExeParam(std::string& appId)
{
    std::string v = ToAnsi(ReadTextBelow(GetApplicationNode(appId), {"cmdline"}, "[IMG::PATH]"));
    S2PC_TRACE(" getAppExeParam : %s \n", v.c_str());
    return v;
}

// The file-name decoration code of a profile.
int SScanXmlProtocolBase::getFileDeco(int index)
{
    std::string v = ReadText(index, {"basic", "format", "decoration"}, "0");
    S2PC_TRACE(" getFileDeco : %s \n", v.c_str());
    return ToCount(v);
}

// The file-name prefix of a profile.
std::wstring SScanXmlProtocolBase::getFilePrefix(int index)
{
    std::string v = ReadText(index, {"basic", "format", "prefix"}, "Scan");
    S2PC_TRACE(" getFilePrefix : %s \n", v.c_str());
    return plat::fromUtf8(v);
}

// The save folder of a profile.
std::wstring SScanXmlProtocolBase::getSaveTo(int index)
{
    if (!IsLight())
        S2PC_TRACE(" getSaveTo \n");
    std::string v = ReadText(index, {"basic", "saveto"}, "c:\\");
    S2PC_TRACE(" getSaveTo : %s \n", v.c_str());
    return plat::fromUtf8(v);
}

// The output name from the prefix and the creation stamps.
std::wstring SScanXmlProtocolBase::GetOutputFileName(int index)
{
    S2PC_METHOD_TRACE();
    std::wstring name = getFilePrefix(index) + L"_" + CreationDate() + L"_" + CreationTime();
    S2PC_TRACE(" strOutputFileName(%s) \n", plat::toUtf8(name).c_str());
    return name;
}

} // namespace SXMLProtocolHelper
