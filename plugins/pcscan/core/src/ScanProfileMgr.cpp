// ScanProfileMgr's instance, set-up, configuration file and configuration document.
#include "pcscan/ScanProfileMgr.h"

#include "IConfig.h"
#include "common/CriticalSection.h"
#include "common/CriticalSectionLock.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "localization/ILocalize.h"
#include "pcscan/PCScanOcrSupport.h"
#include "uimanager/IUIManager.h"

#include <plat/folders.h>
#include <plat/keepaside.h>
#include <plat/text.h>
#include <plat/xml.h>

#include <glib.h>

#include <atomic>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::atomic<ScanProfileMgr*> g_instance{nullptr};
CriticalSection g_instanceSection;

// A configuration value that was read and is not empty.
bool readConfig(IConfig* config, const wchar_t* section, const wchar_t* key, std::wstring& value)
{
    value.clear();
    return config != nullptr && config->GetConfigData(section, key, value) >= 0 && !value.empty();
}

// The user's documents folder, created when missing: the desktop's setting, else "Documents" in
// the home folder.
std::wstring documentsFolder()
{
    const gchar* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    fs::path folder = configured != nullptr ? fs::path(configured) : plat::homeDir() / "Documents";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return plat::fromUtf8(folder.string());
}

} // namespace

// Tests the pointer, then again under the section.
ScanProfileMgr* ScanProfileMgr::Instance()
{
    if (ScanProfileMgr* p = g_instance.load())
        return p;
    CriticalSectionLock lock(g_instanceSection);
    if (g_instance.load() == nullptr)
        g_instance.store(new ScanProfileMgr());
    return g_instance.load();
}

// Destroys the instance under the section.
void ScanProfileMgr::DestroyInstance()
{
    CriticalSectionLock lock(g_instanceSection);
    delete g_instance.exchange(nullptr);
}

// The UI manager's services, the OCR support once, the folder and the template.
void ScanProfileMgr::Initialize(IUIManager* uiManager)
{
    uiManager_ = uiManager;
    uiConfigMgr_ = uiManager != nullptr ? uiManager->GetConfig() : nullptr;
    localizer_ = uiManager != nullptr ? uiManager->GetLocalize() : nullptr;
    PCScanOcrSupport* ocr = PCScanOcrSupport::Instance();
    if (!ocr->IsLoaded() && uiConfigMgr_ != nullptr) {
        ocr->SetConfig(uiConfigMgr_);
        ocr->Load();
        ocr->SetLoaded();
    }
    std::wstring value;
    if (readConfig(uiConfigMgr_, L"UI", L"pcscansettings", value))
        configFilePath_ = FileUtil::GetAllUsersFolder() + L"/ScanConfig";
    if (readConfig(uiConfigMgr_, L"UIScripts", L"pcscansettings", value)) {
        MsXmlWrapper doc(value, false);
        if (doc.IsLoaded())
            profileTemplate_ =
                plat::fromUtf8(plat::xml::textOf(plat::xml::rootElement(doc.GetDocument().get())));
    }
}

// The text of the configured "clsid_sm" element of "pcscandata".
std::wstring ScanProfileMgr::GetCallbackClass() const
{
    std::wstring value;
    if (!readConfig(uiConfigMgr_, L"pcscandata", L"clsid_sm", value))
        return {};
    MsXmlWrapper doc(value, false);
    if (!doc.IsLoaded())
        return value;
    return plat::fromUtf8(plat::xml::textOf(plat::xml::rootElement(doc.GetDocument().get())));
}

// The folder, its "ScanConfig/PCScanConfig" (made when missing) and the device's file name.
void ScanProfileMgr::SetConfigFile(const std::wstring& deviceKey, const std::wstring& folder)
{
    std::wstring path =
        (folder.empty() ? FileUtil::GetAllUsersFolder() : folder) + L"/ScanConfig/PCScanConfig/";
    if (!FileUtil::FileExists(path))
        FileUtil::CreateParentFolder(path);
    configFilePath_ = path + StringUtil::ToSafeName(deviceKey) + L".xml";
}

// The file's profiles and applications; without a readable file a first configuration, with a
// damaged file kept aside first so that nothing it holds is lost.
void ScanProfileMgr::Load()
{
    ClearProfiles();
    bool mayWrite = true;
    {
        MsXmlWrapper doc(configFilePath_, true);
        if (doc.IsLoaded()) {
            xmlNode* root = plat::xml::rootElement(doc.GetDocument().get());
            LoadProfiles(plat::fromUtf8(plat::xml::serializeNode(root)));
            if (xmlNode* list = doc.SelectFirst(L"/pcscansettings/applicationlist"))
                LoadApplicationList(plat::fromUtf8(plat::xml::serializeNode(list)));
            Save();
            return;
        }
    }
    const fs::path file(plat::toUtf8(configFilePath_));
    std::error_code ec;
    if (!configFilePath_.empty() && fs::exists(file, ec) &&
        !(fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0))
        mayWrite = !plat::keepAside(file).empty();
    if (mayWrite)
        FileUtil::CreateParentFolder(configFilePath_);
    auto first = std::make_unique<ScanProfile>(profileTemplate_);
    first->ReadXml(profileTemplate_);
    first->name = L"Default";
    ApplyDeviceDefaults(*first);
    first->saveTo = documentsFolder() + L"/Scan";
    profiles_.push_back(std::move(first));
    std::wstring unused;
    AddProfile(L"My Documents", unused);
    if (mayWrite)
        Save();
}

// The document, parsed, saved to the file; a document that does not parse writes nothing.
void ScanProfileMgr::Save()
{
    MsXmlWrapper doc(GetSettingsXml(), false);
    if (doc.IsLoaded())
        doc.Save(configFilePath_);
}

// Declaration, applications, then every profile's stored form.
std::wstring ScanProfileMgr::GetSettingsXml()
{
    std::wstring out = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><pcscansettings>" +
                       GetApplicationListXml(false) + L"<profiles>";
    std::vector<std::wstring> forms;
    for (auto& p : profiles_)
        forms.push_back(p->GetStoredXml());
    return StringUtil::Concatenate(std::move(out), forms, L"</profiles></pcscansettings>");
}

// One record per "profile" element from the first on, the default profile with the device's defaults.
void ScanProfileMgr::LoadProfiles(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return;
    for (xmlNode* n = doc.SelectFirst(L"/pcscansettings/profiles/profile"); n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        auto profile = std::make_unique<ScanProfile>(profileTemplate_);
        profile->ReadXml(plat::fromUtf8(plat::xml::serializeNode(n)));
        if (profile->name == L"Default")
            ApplyDeviceDefaults(*profile);
        profiles_.push_back(std::move(profile));
    }
}

// The named profile read again from its document.
void ScanProfileMgr::ReloadProfile(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return;
    xmlNode* node = doc.SelectFirst(L"/profile");
    std::wstring name;
    if (node == nullptr || MsXmlWrapper::GetAttribute(node, L"name", name) != 0)
        return;
    std::wstring displayName;
    if (ScanProfile* p = FindProfile(name, displayName))
        p->ReadXml(plat::fromUtf8(plat::xml::serializeNode(node)));
}

// Scan size, format, colour mode and resolution the device gave; its orientation.
void ScanProfileMgr::ApplyDeviceDefaults(ScanProfile& profile) const
{
    caps_.GetListDefault(CAPS_DEFAULT_SCAN_SIZE, profile.scanSize);
    caps_.GetListDefault(CAPS_DEFAULT_FILE_FORMAT, profile.selectedFormat);
    caps_.GetListDefault(CAPS_DEFAULT_SCAN_COLOR, profile.imageType);
    caps_.GetListDefault(CAPS_DEFAULT_RESOLUTION, profile.resolution);
    std::wstring orientation = caps_.GetEnumDefault(CAPS_ORIENTATION);
    if (!orientation.empty())
        profile.orientation = orientation;
}

// The translation of the text.
std::wstring ScanProfileMgr::LocalizeText(const std::wstring& text) const
{
    std::wstring out;
    if (localizer_ != nullptr)
        localizer_->GetLocalizedString(text, out);
    return out;
}

// The device's file formats as image entries.
void ScanProfileMgr::GetImageFormatEntries(OutputFormatTable& table) const
{
    table.clear();
    CapsTextMap names;
    caps_.GetImageFormatNames(names);
    for (const auto& [id, name] : names)
        table[L"IMG_" + id] = OutputFormatEntry{id, name, 1, {}};
}

// Image entries, then OCR entries.
void ScanProfileMgr::BuildOutputFormatTable(OutputFormatTable& table) const
{
    table.clear();
    OutputFormatTable images, ocr;
    GetImageFormatEntries(images);
    GetOcrFormatEntries(ocr);
    table.insert(images.begin(), images.end());
    table.insert(ocr.begin(), ocr.end());
}
