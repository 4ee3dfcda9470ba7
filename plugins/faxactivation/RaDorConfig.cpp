#include "RaDorConfig.h"

#include "FaxFiles.h"
#include "IConfig.h"
#include "common/FileUtil.h"
#include "common/XmlText.h"

#include <glib.h>
#include <plat/folders.h>
#include <plat/text.h>
#include <plat/xml.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A decimal number as the C library's _wtoi reads it: blanks, a sign, digits; 0 when none.
int readInt(const std::wstring& text)
{
    wchar_t* end = nullptr;
    const long long value = std::wcstoll(text.c_str(), &end, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A node's text content as wide text.
std::wstring textOf(const xmlNode* node)
{
    return plat::fromUtf8(plat::xml::textOf(node));
}

// A node's attribute as wide text, empty when it is missing.
std::wstring attributeOf(const xmlNode* node, const char* name)
{
    return plat::fromUtf8(plat::xml::attributeOr(node, name));
}

// A parsed fragment of wide text; empty when it does not parse.
plat::xml::DocPtr parse(const std::wstring& xml)
{
    return plat::xml::parseMemory(plat::toUtf8(xml)).doc;
}

// One of the user's folders, created when missing: the desktop's setting, else the name in the
// home folder.
std::wstring userFolder(GUserDirectory which, const char* name)
{
    const gchar* configured = g_get_user_special_dir(which);
    fs::path folder = configured != nullptr ? fs::path(configured) : plat::homeDir() / name;
    std::error_code ec;
    fs::create_directories(folder, ec);
    return plat::fromUtf8(folder.string());
}

// "<name>" + escaped value + "</name>".
std::wstring tag(const wchar_t* name, const std::wstring& value)
{
    return XmlText::MakeTag(name, value);
}

// The element of one application: its attributes, then name, location and command line.
std::wstring applicationXml(const FaxApplicationEntry& app)
{
    return L"<application id=\"" + XmlText::EscapeAttribute(app.id) + L"\" isdefault=\"" +
           XmlText::EscapeAttribute(app.isdefault) + L"\" nameonly=\"" +
           XmlText::EscapeAttribute(app.nameonly) + L"\">" + tag(L"name", app.name) +
           tag(L"location", app.location) + tag(L"cmdline", app.cmdline) + L"</application>";
}

} // namespace

// The fields at their starting values and the file under the user's data folder.
RaDorConfig::RaDorConfig(IConfig* config) : RaDorConfig(config, Defaults()) {}

// The fields at their starting values and the file under the user's data folder.
RaDorConfig::RaDorConfig(IConfig* config, const Defaults& defaults)
    : filePath_(FileUtil::GetAllUsersFolder() + L"/FaxConfig/pcfaxconfig.xml"), config_(config),
      defaults_(defaults)
{
}

// The file's parts, defaults where they are missing, the callback class and the device's flags.
bool RaDorConfig::Load()
{
    SetCurrentDevice(L"Some Device");
    auto parsed = plat::xml::parseFile(fs::path(plat::toUtf8(filePath_)));
    bool common = false;
    bool receiving = false;
    applicationListXml_.clear();
    if (parsed) {
        xmlDoc* doc = parsed.doc.get();
        if (xmlNode* node = plat::xml::selectSingle(doc, "/pcfaxconfig/common")) {
            ParseCommon(plat::fromUtf8(plat::xml::serializeNode(node)));
            common = true;
        }
        if (xmlNode* node = plat::xml::selectSingle(doc, "/pcfaxconfig/receivinginfo")) {
            ParseReceivingInfo(plat::fromUtf8(plat::xml::serializeNode(node)));
            receiving = true;
        }
        // The list written at every save comes back, so a save after a restart keeps it.
        if (xmlNode* node = plat::xml::selectSingle(doc, "/pcfaxconfig/applicationlist")) {
            applicationListXml_ = plat::fromUtf8(plat::xml::serializeNode(node));
            ParseApplicationList(applicationListXml_);
        }
    }
    if (!common)
        SetDefaults();
    if (!receiving)
        receivingDevices_.clear();
    std::wstring value;
    if (config_ != nullptr && config_->GetConfigData(L"pcscandata", L"clsid_sm", value) == 0 &&
        !value.empty())
        XmlText::GetTagValue(value, L"clsid_sm", callbackClassId_);
    RefreshDeviceFlags();
    return true;
}

// Reads a text as Load reads the file, without the configuration; false when it does not parse.
bool RaDorConfig::ReadFileText(const std::string& bytes)
{
    auto parsed = plat::xml::parseMemory(bytes);
    if (!parsed)
        return false;
    xmlDoc* doc = parsed.doc.get();
    if (xmlNode* node = plat::xml::selectSingle(doc, "/pcfaxconfig/common"))
        ParseCommon(plat::fromUtf8(plat::xml::serializeNode(node)));
    else
        SetDefaults();
    if (xmlNode* node = plat::xml::selectSingle(doc, "/pcfaxconfig/receivinginfo"))
        ParseReceivingInfo(plat::fromUtf8(plat::xml::serializeNode(node)));
    else
        receivingDevices_.clear();
    applicationListXml_.clear();
    if (xmlNode* node = plat::xml::selectSingle(doc, "/pcfaxconfig/applicationlist")) {
        applicationListXml_ = plat::fromUtf8(plat::xml::serializeNode(node));
        ParseApplicationList(applicationListXml_);
    }
    return true;
}

// The children of "common" by name; an absent one keeps its field, an empty number too.
void RaDorConfig::ParseCommon(const std::wstring& xml)
{
    auto doc = parse(xml);
    xmlNode* common = doc ? plat::xml::selectSingle(doc.get(), "/common") : nullptr;
    if (common == nullptr)
        return;
    auto number = [](const xmlNode* node, int& field) {
        const std::wstring text = textOf(node);
        if (!text.empty())
            field = readInt(text);
    };
    for (xmlNode* child : plat::xml::childElements(common)) {
        const std::string name = plat::xml::nameOf(child);
        if (name == "fromname")
            fromName_ = textOf(child);
        else if (name == "fromno")
            fromNumber_ = textOf(child);
        else if (name == "addressbook")
            addressBook_ = textOf(child);
        else if (name == "defaultdevice")
            defaultDevice_ = textOf(child);
        else if (name == "openwithappid")
            openWithAppId_ = textOf(child);
        else if (name == "skipcoverpage")
            number(child, skipCoverPage_);
        else if (name == "printfax")
            number(child, printFax_);
        else if (name == "alertonfax")
            number(child, alertOnFax_);
        else if (name == "openonfax")
            number(child, openOnFax_);
        else if (name == "donothing")
            number(child, doNothing_);
        else if (name == "saveinfo")
            for (xmlNode* info : plat::xml::childElements(child)) {
                const std::string part = plat::xml::nameOf(info);
                if (part == "imagetype")
                    imageType_ = textOf(info);
                else if (part == "location")
                    saveFolder_ = textOf(info);
                else if (part == "prefix")
                    prefix_ = textOf(info);
                else if (part == "nameformat")
                    nameFormat_ = textOf(info);
            }
    }
}

// Every listed device, in document order and unchanged.
void RaDorConfig::ParseReceivingInfo(const std::wstring& xml)
{
    auto doc = parse(xml);
    if (!doc || plat::xml::selectSingle(doc.get(), "/receivinginfo") == nullptr)
        return;
    receivingDevices_.clear();
    for (xmlNode* device : plat::xml::selectAll(doc.get(), "/receivinginfo/devicelist/device"))
        receivingDevices_.push_back(textOf(device));
}

// The file's application list, as the dialog's result is taken.
void RaDorConfig::ParseApplicationList(const std::wstring& xml)
{
    ApplyApplicationList(xml);
}

// The first start's settings; the default device and the application id stay.
void RaDorConfig::SetDefaults()
{
    fromName_.clear();
    fromNumber_.clear();
    skipCoverPage_ = 0;
    addressBook_ = L"AddressBookSelection_Outlook";
    imageType_ = L"PDF";
    saveFolder_ = defaults_.picturesFolder ? userFolder(G_USER_DIRECTORY_PICTURES, "Pictures")
                                           : userFolder(G_USER_DIRECTORY_DOCUMENTS, "Documents") + L"/FAX";
    prefix_ = defaults_.prefix;
    nameFormat_ = L"PDT";
    printFax_ = 0;
    alertOnFax_ = 0;
    if (defaults_.clearsActions) {
        openOnFax_ = 0;
        doNothing_ = 0;
    }
}

// The device on the screen, and its two flags from the settings.
void RaDorConfig::SetCurrentDevice(const std::wstring& key)
{
    currentDevice_ = key;
    RefreshDeviceFlags();
}

// Whether the current device is the default one and is receiving.
void RaDorConfig::RefreshDeviceFlags()
{
    if (currentDevice_.empty())
        return;
    const std::wstring key = plat::toLowerAscii(currentDevice_);
    currentIsDefault_ = key == defaultDevice_ ? 1 : 0;
    currentReceiving_ = IsReceivingDevice(currentDevice_) ? 1 : 0;
}

// The current device's flags into the default device and the receiving list.
void RaDorConfig::ApplyDeviceFlags()
{
    if (currentDevice_.empty())
        return;
    const std::wstring key = plat::toLowerAscii(currentDevice_);
    if (currentIsDefault_ == 1)
        defaultDevice_ = key;
    if (currentReceiving_ == 1) {
        if (std::find(receivingDevices_.begin(), receivingDevices_.end(), key) == receivingDevices_.end())
            receivingDevices_.push_back(key);
    } else if (currentReceiving_ == 0) {
        receivingDevices_.remove(key);
    }
}

// The lower-cased key against the list as stored.
bool RaDorConfig::IsReceivingDevice(const std::wstring& key) const
{
    const std::wstring lower = plat::toLowerAscii(key);
    return std::find(receivingDevices_.begin(), receivingDevices_.end(), lower) != receivingDevices_.end();
}

// The "applicationlist" element as the file holds it.
std::wstring RaDorConfig::BuildApplicationListXml() const
{
    std::wstring xml = L"<applicationlist>";
    for (const FaxApplicationEntry& app : applications_)
        xml += applicationXml(app);
    return xml + L"</applicationlist>";
}

// The dialog's list in place of the held one; a text that does not parse changes nothing.
void RaDorConfig::ApplyApplicationList(const std::wstring& xml)
{
    auto doc = parse(xml);
    if (!doc)
        return;
    applications_.clear();
    for (xmlNode* node : plat::xml::selectAll(doc.get(), "/applicationlist/application")) {
        FaxApplicationEntry app;
        app.id = attributeOf(node, "id");
        app.isdefault = attributeOf(node, "isdefault");
        app.nameonly = attributeOf(node, "nameonly");
        for (xmlNode* child : plat::xml::childElements(node)) {
            const std::string name = plat::toLowerAscii(plat::xml::nameOf(child));
            if (name == "name")
                app.name = textOf(child);
            else if (name == "location")
                app.location = textOf(child);
            else if (name == "cmdline")
                app.cmdline = textOf(child);
        }
        applications_.push_back(std::move(app));
    }
}

// The one entry offered for every file type.
std::wstring RaDorConfig::GetSupportedAppList(const std::wstring& fileType) const
{
    (void)fileType;
    return L"<applicationlist><application>Default program</application></applicationlist>";
}

// The declaration and "pcfaxconfig" with its application list, common part and receiving list.
std::wstring RaDorConfig::BuildFileText()
{
    ApplyDeviceFlags();
    std::wstring saveInfo = tag(L"imagetype", imageType_) + tag(L"location", saveFolder_) +
                            tag(L"prefix", prefix_) + tag(L"nameformat", nameFormat_);
    std::wstring common;
    XmlText::SetTagValue(common, L"fromname", fromName_);
    XmlText::SetTagValue(common, L"fromno", fromNumber_);
    XmlText::SetTagValue(common, L"skipcoverpage", std::to_wstring(skipCoverPage_));
    XmlText::SetTagValue(common, L"addressbook", addressBook_);
    XmlText::SetTagValue(common, L"defaultdevice", defaultDevice_);
    common += L"<saveinfo>" + saveInfo + L"</saveinfo>";
    XmlText::SetTagValue(common, L"printfax", std::to_wstring(printFax_));
    XmlText::SetTagValue(common, L"alertonfax", std::to_wstring(alertOnFax_));
    XmlText::SetTagValue(common, L"openonfax", std::to_wstring(openOnFax_));
    XmlText::SetTagValue(common, L"donothing", std::to_wstring(doNothing_));
    XmlText::SetTagValue(common, L"openwithappid", openWithAppId_);
    std::wstring devices;
    for (const std::wstring& device : receivingDevices_)
        devices += tag(L"device", device);
    return L"<?xml version=\"1.0\" encoding=\"utf-8\"?><pcfaxconfig>" + BuildApplicationListXml() +
           L"<common>" + common + L"</common><receivinginfo><devicelist>" + devices +
           L"</devicelist></receivinginfo></pcfaxconfig>";
}

// The built text parsed and written in one replacement; false, the old file kept, when it cannot be.
bool RaDorConfig::Save()
{
    auto parsed = plat::xml::parseMemory(plat::toUtf8(BuildFileText()));
    return parsed && FaxFiles::WriteDocument(filePath_, parsed.doc.get());
}
