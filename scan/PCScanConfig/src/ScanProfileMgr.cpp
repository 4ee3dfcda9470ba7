#include "ScanProfileMgr.h"

#include "ScanToPCMonitor.h"

#include "Config/IConfigMgr.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"

#include <plat/text.h>
#include <plat/xml.h>

namespace PCScanConfig {

namespace {

std::mutex g_instanceLock;
ScanProfileMgr* g_instance = nullptr;
long g_uses = 0;

} // namespace

// Created and initialised in one locked step.
ScanProfileMgr* ScanProfileMgr::Instance()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (g_instance == nullptr) {
        g_instance = new ScanProfileMgr();
        g_instance->Initialize();
    }
    return g_instance;
}

// Deletes the instance under the same lock.
void ScanProfileMgr::DestroyInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

// Whether one lives now.
bool ScanProfileMgr::Exists()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    return g_instance != nullptr;
}

// One more object uses the instance.
void ScanProfileMgr::AddUse()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    ++g_uses;
}

// One object less; the last takes the instance with it.
void ScanProfileMgr::ReleaseUse()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (g_uses > 0 && --g_uses == 0) {
        delete g_instance;
        g_instance = nullptr;
    }
}

// The one call lock of the process.
std::recursive_mutex& ScanProfileMgr::CallLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Loads the configuration files afresh.
ScanProfileMgr::ScanProfileMgr()
{
    IConfigMgr::IInitConfigMgr();
}

// The store is the host process's as well: it is left to it.
ScanProfileMgr::~ScanProfileMgr() = default;

// The "ScanConfig" folder when the settings are configured, and the profile template's text.
void ScanProfileMgr::Initialize()
{
    std::wstring value;
    if (IConfigMgr::IGetConfigData(0, L"UI", L"pcscansettings", value) == 0 && !value.empty())
        configFilePath_ = FileUtil::GetAllUsersFolder() + L"/ScanConfig";
    value.clear();
    if (IConfigMgr::IGetConfigData(0, L"UIScripts", L"pcscansettings", value) == 0 && !value.empty()) {
        MsXmlWrapper doc(value, false);
        if (doc.IsLoaded())
            profileTemplate_ =
                plat::fromUtf8(plat::xml::textOf(plat::xml::rootElement(doc.GetDocument().get())));
    }
}

// The entry of the saved device list: a USB key by its port, a network one by its address or, when
// the list shows host names, its host name.
DeviceLookup ScanProfileMgr::FindListedDevice(const std::wstring& deviceKey, std::wstring& name) const
{
    std::wstring lowered = deviceKey;
    StringUtil::ToLower(lowered);
    const bool usb = lowered.find(L"usb") != std::wstring::npos;
    std::wstring value;
    if (IConfigMgr::IGetConfigData(1, L"UI", L"devicelist", value) != 0 || value.empty())
        return DeviceLookup::ListUnreadable;
    MsXmlWrapper doc(value, false);
    if (!doc.IsLoaded())
        return DeviceLookup::ListUnreadable;
    auto same = [](const std::wstring& a, const std::wstring& b) {
        return StringUtil::CompareNoCase(a, b) == 0;
    };
    for (xmlNode* n = doc.SelectFirst(L"/devicelist/printerinfo"); n != nullptr; n = n->next) {
        if (!plat::xml::isElementNamed(n, "printerinfo"))
            continue;
        auto attribute = [n](const char* a) { return plat::fromUtf8(plat::xml::attributeOr(n, a)); };
        if (usb) {
            if (same(attribute("portname"), deviceKey)) {
                name = deviceKey;
                return DeviceLookup::Found;
            }
            continue;
        }
        if (attribute("displayhostname") == L"1" && same(attribute("hostname"), deviceKey)) {
            name = attribute("hostname");
            return DeviceLookup::Found;
        }
        if (same(attribute("ipaddress"), deviceKey)) {
            name = attribute("ipaddress");
            return DeviceLookup::Found;
        }
    }
    return DeviceLookup::NotListed;
}

// True only for a listed device.
bool ScanProfileMgr::SelectDevice(const std::wstring& deviceKey)
{
    return SelectListedDevice(deviceKey) == DeviceLookup::Found;
}

// Capabilities by the listed name, then the device's profiles.
DeviceLookup ScanProfileMgr::SelectListedDevice(const std::wstring& deviceKey)
{
    std::wstring name;
    DeviceLookup found = FindListedDevice(deviceKey, name);
    if (found != DeviceLookup::Found) {
        // Nothing of the device selected before may answer for this one.
        caps_.Clear(false);
        ClearProfiles();
        configFilePath_.clear();
        return found;
    }
    caps_.LoadFromCache(name);
    ClearProfiles();
    SetConfigFile(name);
    LoadConfigFile();
    return found;
}

// Capabilities only, by the key as given.
DeviceLookup ScanProfileMgr::LoadDeviceCaps(const std::wstring& deviceKey)
{
    std::wstring name;
    DeviceLookup found = FindListedDevice(deviceKey, name);
    if (found == DeviceLookup::Found)
        caps_.LoadFromCache(deviceKey);
    return found;
}

// The plug-in's file name of the device; no folder is made.
void ScanProfileMgr::SetConfigFile(const std::wstring& deviceKey)
{
    configFilePath_ = FileUtil::GetAllUsersFolder() + L"/ScanConfig/PCScanConfig/" +
                      StringUtil::ToSafeName(deviceKey) + L".xml";
}

// The file's profiles made anew; a file that does not load leaves them as they are. A plain
// document is read where it stands, any other as its root element's markup. What a plain file was
// read as is kept when the file read the same before and after.
void ScanProfileMgr::LoadConfigFile()
{
    std::string bytes;
    const bool readable = MsXmlWrapper::ReadFile(configFilePath_, bytes);
    if (readable && readConfig_ && readConfig_->bytes == bytes && readConfig_->profileTemplate == profileTemplate_ &&
        readConfig_->capabilityKey == ScanProfile::CapabilityReadKey(caps_)) {
        if (readConfig_->hasApplications)
            LoadApplicationList(readConfig_->applications);
        ClearProfiles();
        for (const auto& p : readConfig_->profiles)
            profiles_.push_back(p->Clone());
        return;
    }
    readConfig_.reset();
    MsXmlWrapper doc(configFilePath_, true);
    if (!doc.IsLoaded())
        return;
    xmlNode* root = plat::xml::rootElement(doc.GetDocument().get());
    if (!MsXmlWrapper::IsPlainTree(root)) {
        LoadProfiles(plat::fromUtf8(plat::xml::serializeNode(root)), true);
        return;
    }
    LoadProfiles(doc, true);
    std::string after;
    if (!readable || !MsXmlWrapper::ReadFile(configFilePath_, after) || after != bytes)
        return;
    auto kept = std::make_unique<ReadConfig>();
    kept->bytes = std::move(bytes);
    kept->profileTemplate = profileTemplate_;
    kept->capabilityKey = ScanProfile::CapabilityReadKey(caps_);
    if (xmlNode* list = doc.SelectFirst(L"/pcscansettings/applicationlist")) {
        kept->hasApplications = true;
        kept->applications = plat::fromUtf8(plat::xml::serializeNode(list));
    }
    for (const auto& p : profiles_)
        kept->profiles.push_back(p->Clone());
    readConfig_ = std::move(kept);
}

void ScanProfileMgr::LoadProfiles(const std::wstring& xml, bool recreate)
{
    MsXmlWrapper doc(xml, false);
    if (doc.IsLoaded())
        LoadProfiles(doc, recreate);
}

// The applications, then each profile element.
void ScanProfileMgr::LoadProfiles(const MsXmlWrapper& doc, bool recreate)
{
    if (xmlNode* list = doc.SelectFirst(L"/pcscansettings/applicationlist"))
        LoadApplicationList(plat::fromUtf8(plat::xml::serializeNode(list)));
    if (recreate)
        ClearProfiles();
    for (xmlNode* n = doc.SelectFirst(L"/pcscansettings/profiles/profile"); n != nullptr; n = n->next) {
        if (!plat::xml::isElementNamed(n, "profile"))
            continue;
        if (recreate) {
            auto profile = std::make_unique<ScanProfile>(profileTemplate_, *this);
            profile->ReadElement(n);
            profiles_.push_back(std::move(profile));
        } else if (ScanProfile* p = FindProfileByName(plat::fromUtf8(plat::xml::attributeOr(n, "name")))) {
            p->ReadElement(n);
        }
    }
}

// The first profile of exactly that name.
ScanProfile* ScanProfileMgr::FindProfileByName(const std::wstring& name) const
{
    for (const auto& p : profiles_)
        if (p->displayName == name)
            return p.get();
    return nullptr;
}

// Every profile deleted.
void ScanProfileMgr::ClearProfiles()
{
    profiles_.clear();
}

// The settings plug-in's reading of the list.
void ScanProfileMgr::LoadApplicationList(const std::wstring& xml)
{
    applications_.LoadApplicationList(xml);
}

// Every application deleted.
void ScanProfileMgr::ClearApplications()
{
    applications_.ClearApplications();
}

// The stored form without the default program.
std::wstring ScanProfileMgr::GetApplicationListXml() const
{
    return applications_.GetApplicationListXml(false);
}

namespace {

// The children of the "pcscandata" list, or nothing when it cannot be read.
template <class Match> bool walkOptionList(const std::wstring& listName, Match match)
{
    std::wstring value;
    if (IConfigMgr::IGetConfigData(0, L"pcscandata", listName, value) != 0 || value.empty())
        return false;
    MsXmlWrapper doc(value, false);
    xmlNode* list = doc.IsLoaded() ? doc.SelectFirst(L"//" + listName) : nullptr;
    for (xmlNode* c : plat::xml::childElements(list))
        if (match(c))
            return true;
    return false;
}

} // namespace

ScanProfileMgr::OptionListHold::OptionListHold(const ScanProfileMgr& mgr) : mgr_(mgr)
{
    ++mgr_.optionListHolds_;
}

// The last hold lets the lists go.
ScanProfileMgr::OptionListHold::~OptionListHold()
{
    if (--mgr_.optionListHolds_ == 0)
        mgr_.heldOptionLists_.clear();
}

// Read as walkOptionList reads it; a list that cannot be read is kept as an empty one.
const std::vector<ScanProfileMgr::OptionItem>* ScanProfileMgr::HeldOptionList(const std::wstring& listName) const
{
    if (optionListHolds_ == 0)
        return nullptr;
    auto it = heldOptionLists_.find(listName);
    if (it == heldOptionLists_.end()) {
        std::vector<OptionItem> items;
        walkOptionList(listName, [&](xmlNode* c) {
            items.push_back(
                {plat::fromUtf8(plat::xml::attributeOr(c, "id")), plat::fromUtf8(plat::xml::textOf(c))});
            return false;
        });
        it = heldOptionLists_.emplace(listName, std::move(items)).first;
    }
    return &it->second;
}

// The id of the first item whose text is exactly the text.
std::wstring ScanProfileMgr::GetOptionId(const std::wstring& listName, const std::wstring& itemText) const
{
    if (const std::vector<OptionItem>* items = HeldOptionList(listName)) {
        for (const OptionItem& item : *items)
            if (item.text == itemText)
                return item.id;
        return {};
    }
    std::wstring id;
    walkOptionList(listName, [&](xmlNode* c) {
        if (plat::fromUtf8(plat::xml::textOf(c)) != itemText)
            return false;
        id = plat::fromUtf8(plat::xml::attributeOr(c, "id"));
        return true;
    });
    return id;
}

// An item of that id, ignoring case.
bool ScanProfileMgr::HasOptionId(const std::wstring& listName, const std::wstring& id) const
{
    if (const std::vector<OptionItem>* items = HeldOptionList(listName)) {
        for (const OptionItem& item : *items)
            if (StringUtil::CompareNoCase(item.id, id) == 0)
                return true;
        return false;
    }
    return walkOptionList(listName, [&](xmlNode* c) {
        return StringUtil::CompareNoCase(plat::fromUtf8(plat::xml::attributeOr(c, "id")), id) == 0;
    });
}

// The root text of the configured value, "0" without one.
std::wstring ScanProfileMgr::GetKeshenOcrSupport() const
{
    std::wstring value;
    if (IConfigMgr::IGetConfigData(0, L"pcscandata", L"keshenocrsupport", value) != 0 || value.empty())
        return L"0";
    MsXmlWrapper doc(value, false);
    if (!doc.IsLoaded())
        return L"0";
    return plat::fromUtf8(plat::xml::textOf(plat::xml::rootElement(doc.GetDocument().get())));
}

// One image entry per device file format; no OCR formats here.
void ScanProfileMgr::BuildOutputFormatTable(OutputFormatTable& table, bool prefixed) const
{
    table.clear();
    std::map<std::wstring, std::wstring> formats;
    caps_.CopyFileFormats(formats);
    for (const auto& [id, text] : formats) {
        OutputFormatEntry e;
        e.id = id;
        e.name = text;
        e.kind = 1;
        table[prefixed ? L"IMG_" + id : id] = e;
    }
}

// The request text of the device's first usable entry, the PIN as its digest.
std::wstring ScanProfileMgr::GetNetUserInfo(const std::wstring& deviceKey)
{
    activationListPath_ = ScanToPCMonitor::ScanActivationPath();
    ActivationList list;
    ScanToPCMonitor::LoadNWScanActivationData(list);
    ActivationEntry entry;
    if (!ScanToPCMonitor::TakeActivationEntry(deviceKey, list, entry))
        return {};
    auto attribute = [](const wchar_t* name, const std::wstring& value) {
        return std::wstring(L" ") + name + L"=\"" + XmlText::EscapeAttribute(value) + L"\"";
    };
    std::wstring request =
        L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><S2PC_Regi" + attribute(L"UserID", entry.userId);
    if (!entry.password.empty())
        request += attribute(L"UserPIN", entry.password);
    request += attribute(L"UniqueID", entry.uniqueId) + attribute(L"RegiType", L"ADD") + L"/></root>";
    return request;
}

} // namespace PCScanConfig
