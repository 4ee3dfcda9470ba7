#include "RADorConfig.h"

#include "ProgramStarter.h"
#include "ScanToPCMonitor.h"

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"

#include <glib.h>
#include <plat/folders.h>
#include <plat/text.h>
#include <plat/xml.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace PCScanConfig {

namespace {

// The user's pictures folder, made when missing.
std::wstring picturesFolder()
{
    const gchar* configured = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    fs::path folder = configured != nullptr ? fs::path(configured) : plat::homeDir() / "Pictures";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return plat::fromUtf8(folder.string());
}

std::wstring lowered(std::wstring text)
{
    StringUtil::ToLower(text);
    return text;
}

bool same(const std::wstring& a, const wchar_t* b)
{
    return StringUtil::CompareNoCase(a, b) == 0;
}

// The XML text of the first node the path selects, empty when none.
std::wstring nodeXml(const MsXmlWrapper& doc, const wchar_t* xpath)
{
    xmlNode* n = doc.SelectFirst(xpath);
    return n ? plat::fromUtf8(plat::xml::serializeNode(n)) : std::wstring();
}

// Copies text into a zero-terminated UTF-16 field of `capacity` units, cut before a unit that
// would not fit with its terminator (never inside a surrogate pair).
void copyField(const std::wstring& text, void* field, std::size_t capacity)
{
    std::u16string wide = plat::toUtf16(text);
    std::size_t n = std::min(wide.size(), capacity - 1);
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF)
        --n;
    wide.resize(n);
    std::memcpy(field, wide.c_str(), (n + 1) * sizeof(char16_t));
}

} // namespace

// Everything empty or 0, the file's path set.
RADorConfig::RADorConfig() : filePath(FileUtil::GetAllUsersFolder() + L"/FaxConfig/pcfaxconfig.xml") {}

// The defaults of a file that cannot be read.
void RADorConfig::LoadDefaults()
{
    fromName.clear();
    fromNo.clear();
    skipCoverPage = 0;
    addressBook = L"AddressBookSelection_Outlook";
    imageType = L"PDF";
    location = picturesFolder();
    prefix = L"FAX_";
    nameFormat = L"PDT";
    printFax = 0;
    alertOnFax = 0;
}

// The common settings, the receiving list and the application list.
bool RADorConfig::Load()
{
    currentDevice = L"Some Device";
    applicationListXml.clear();
    bool listRead = false;
    MsXmlWrapper doc(filePath, true);
    if (!doc.IsLoaded()) {
        LoadDefaults();
    } else {
        std::wstring common = nodeXml(doc, L"/pcfaxconfig/common");
        if (!common.empty())
            ReadCommon(common);
        else
            LoadDefaults();
        std::wstring receiving = nodeXml(doc, L"/pcfaxconfig/receivinginfo");
        if (!receiving.empty()) {
            ReadDeviceList(receiving);
            listRead = true;
        }
        applicationListXml = nodeXml(doc, L"/pcfaxconfig/applicationlist");
    }
    if (!listRead)
        receivingDevices.clear();
    RecomputeFlags();
    return true;
}

// The children of "common" and "saveinfo" by name; numbers only from non-empty texts.
void RADorConfig::ReadCommon(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return;
    auto walk = [&](xmlNode* parent, auto& self) -> void {
        for (xmlNode* c : plat::xml::childElements(parent)) {
            const std::string name = plat::xml::nameOf(c);
            const std::wstring text = plat::fromUtf8(plat::xml::textOf(c));
            std::wstring* member = name == "fromname"        ? &fromName
                                   : name == "fromno"        ? &fromNo
                                   : name == "addressbook"   ? &addressBook
                                   : name == "defaultdevice" ? &defaultDevice
                                   : name == "imagetype"     ? &imageType
                                   : name == "location"      ? &location
                                   : name == "prefix"        ? &prefix
                                   : name == "nameformat"    ? &nameFormat
                                   : name == "openwithappid" ? &openWithAppId
                                                             : nullptr;
            int* number = name == "skipcoverpage" ? &skipCoverPage
                          : name == "printfax"    ? &printFax
                          : name == "alertonfax"  ? &alertOnFax
                          : name == "openonfax"   ? &openOnFax
                          : name == "donothing"   ? &doNothing
                                                  : nullptr;
            if (member)
                *member = text;
            else if (number && !text.empty())
                *number = static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
            else if (name == "saveinfo")
                self(c, self);
        }
    };
    walk(doc.SelectFirst(L"/common"), walk);
}

// The device texts in order.
void RADorConfig::ReadDeviceList(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded() || doc.SelectFirst(L"/receivinginfo") == nullptr)
        return;
    receivingDevices.clear();
    for (xmlNode* n = doc.SelectFirst(L"/receivinginfo/devicelist/device"); n != nullptr; n = n->next)
        if (plat::xml::isElementNamed(n, "device"))
            receivingDevices.push_back(plat::fromUtf8(plat::xml::textOf(n)));
}

// The key lowered against the stored lower-case keys.
void RADorConfig::RecomputeFlags()
{
    if (currentDevice.empty())
        return;
    const std::wstring key = lowered(currentDevice);
    isDefaultDevice = key == defaultDevice;
    isReceivingDevice =
        std::find(receivingDevices.begin(), receivingDevices.end(), key) != receivingDevices.end();
}

// The current device and its flags.
void RADorConfig::SelectDevice(const std::wstring& deviceKey)
{
    currentDevice = deviceKey;
    RecomputeFlags();
}

// The selection applied, the file composed, parsed and replaced.
bool RADorConfig::Save()
{
    if (!currentDevice.empty()) {
        const std::wstring key = lowered(currentDevice);
        if (isDefaultDevice)
            defaultDevice = key;
        if (isReceivingDevice) {
            if (std::find(receivingDevices.begin(), receivingDevices.end(), key) == receivingDevices.end())
                receivingDevices.push_back(key);
        } else {
            receivingDevices.remove(key);
        }
    }
    auto tag = [](const wchar_t* name, const std::wstring& value) { return XmlText::MakeTag(name, value); };
    std::wstring common =
        tag(L"fromname", fromName) + tag(L"fromno", fromNo) +
        tag(L"skipcoverpage", std::to_wstring(skipCoverPage)) + tag(L"addressbook", addressBook) +
        tag(L"defaultdevice", defaultDevice) + L"<saveinfo>" + tag(L"imagetype", imageType) +
        tag(L"location", location) + tag(L"prefix", prefix) + tag(L"nameformat", nameFormat) +
        L"</saveinfo>" + tag(L"printfax", std::to_wstring(printFax)) +
        tag(L"alertonfax", std::to_wstring(alertOnFax)) + tag(L"openonfax", std::to_wstring(openOnFax)) +
        tag(L"donothing", std::to_wstring(doNothing)) + tag(L"openwithappid", openWithAppId);
    std::wstring devices;
    for (const std::wstring& d : receivingDevices)
        devices += tag(L"device", d);
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><pcfaxconfig><common>" + common +
                        L"</common><receivinginfo><devicelist>" + devices + L"</devicelist></receivinginfo>" +
                        applicationListXml + L"</pcfaxconfig>";
    MsXmlWrapper doc(text, false);
    if (!doc.IsLoaded())
        return false;
    return FileUtil::CreateParentFolder(filePath) && doc.Save(filePath);
}

// One line, values escaped.
std::wstring RADorConfig::GetSettingsXml() const
{
    const wchar_t* decoration = same(nameFormat, L".D.PDT")   ? L"1"
                                : same(nameFormat, L".S.PDT") ? L"2"
                                                              : L"0";
    return L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><pcfaxsettings>" + applicationListXml + L"<saveto>" +
           XmlText::Escape(location) + L"</saveto><format><type>FORMAT_" + XmlText::Escape(imageType) +
           L"</type><prefix>" + XmlText::Escape(prefix) + L"</prefix><decoration>" + decoration +
           L"</decoration></format><actionaftersaving><notify>" + (alertOnFax != 0 ? L"1" : L"0") +
           L"</notify><toemail>0</toemail><application>" + (openOnFax != 0 ? L"1" : L"0") +
           L"</application></actionaftersaving></pcfaxsettings>";
}

// Field by field; unlisted values keep the caller's bytes.
void RADorConfig::FillFaxProfile(tagQVR_FAX_PROFILE& profile) const
{
    profile.bFaxEnable = isReceivingDevice ? 1 : 0;
    if (same(imageType, L"PDF"))
        profile.bImageType = 0;
    else if (same(imageType, L"TIFF"))
        profile.bImageType = 1;
    if (same(nameFormat, L"PDT"))
        profile.bPrefixType = 0;
    else if (same(nameFormat, L".D.PDT"))
        profile.bPrefixType = 1;
    else if (same(nameFormat, L".S.PDT"))
        profile.bPrefixType = 2;
    profile.bNotify = alertOnFax != 0 ? 1 : 0;
    copyField(location, reinterpret_cast<char*>(&profile) + offsetof(tagQVR_FAX_PROFILE, szSaveLocation),
              2046);
    copyField(prefix, reinterpret_cast<char*>(&profile) + offsetof(tagQVR_FAX_PROFILE, szFileNamePrefix),
              256);
}

// The device's task from the fax task data, deleted by the companion.
bool RADorConfig::SetFax2PCStatus(const std::wstring& deviceKey, bool deleteFlag)
{
    if (!deleteFlag)
        return false;
    TavTaskMap tasks;
    std::wstring task;
    if (ScanToPCMonitor::LoadFaxTavTaskStatus(tasks) && ScanToPCMonitor::GetTavTaskId(deviceKey, tasks, task))
        StartTandry(task, 1);
    return false;
}

} // namespace PCScanConfig
