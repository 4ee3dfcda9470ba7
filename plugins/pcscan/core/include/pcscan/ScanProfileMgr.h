// The plug-in's one store of the scan-to-PC settings of the device the settings page shows: its
// profiles in display order, the applications scanned files open with, its capabilities, the path
// of its configuration file and the profile template; the profile list operations of the page.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "pcscan/OutputFormatTable.h"
#include "pcscan/ScanApplication.h"
#include "pcscan/ScanDeviceCaps.h"
#include "pcscan/ScanProfile.h"

class IConfig;
class ILocalize;
class IUIManager;

class ScanProfileMgr {
public:
    // The one instance, created on the first call.
    static ScanProfileMgr* Instance();
    // Destroys the instance; the next Instance creates a fresh one.
    static void DestroyInstance();

    ScanProfileMgr() = default;
    ScanProfileMgr(const ScanProfileMgr&) = delete;
    ScanProfileMgr& operator=(const ScanProfileMgr&) = delete;

    // Keeps the UI manager with its configuration and localization, readies the OCR support once,
    // and reads the configuration folder and the profile template from the configuration.
    void Initialize(IUIManager* uiManager);
    // The configuration file of the device: the folder (the data folder when empty), "ScanConfig",
    // "PCScanConfig" and the device key made safe for a file name, with ".xml".
    void SetConfigFile(const std::wstring& deviceKey, const std::wstring& folder);
    // The profiles and applications of the file, or a first configuration when it has none; saved.
    void Load();
    // Writes the configuration document to the file.
    void Save();
    // The configuration document: applications and the stored form of every profile.
    std::wstring GetSettingsXml();
    // Appends the profiles of a configuration document.
    void LoadProfiles(const std::wstring& xml);
    // Reapplies one profile from its own document; a name that matches no profile changes nothing.
    void ReloadProfile(const std::wstring& xml);
    // The settings page's data document: applications, option lists, flags, selection and the page
    // form of every profile but the default one (ScanProfileMgrPage.cpp).
    std::wstring GetPageXml();
    // Every child of the list's root element translated; empty when the list does not parse.
    std::wstring LocalizeOptionList(const std::wstring& xml) const;
    // The page's option lists one by one; empty when there is nothing to list.
    std::wstring GetPageImageTypes() const;
    std::wstring GetPageResolutions() const;
    std::wstring GetPageEnumOptions(int code) const;
    std::wstring GetPageScanSizes() const;
    std::wstring GetPageImageFormatTypes() const;
    std::wstring GetPageOcrLanguages() const;
    std::wstring GetPageAdfDuplexSettings() const;
    std::wstring GetPageRotationTypes() const;

    // The first profile of that internal name (exact); its display name into the output.
    ScanProfile* FindProfile(const std::wstring& name, std::wstring& displayName);
    // The profile of that display name (exact); without one the name gains its "~n" suffix.
    ScanProfile* ResolveProfileName(std::wstring& name);
    // Adds a copy of the default profile; "duplicate" or "exceed" as the message when refused.
    bool AddProfile(const std::wstring& name, std::wstring& message);
    bool RenameProfile(const std::wstring& oldName, const std::wstring& newName);
    bool DeleteProfile(const std::wstring& name);
    bool MoveProfileUp(const std::wstring& name);
    bool MoveProfileDown(const std::wstring& name);
    // Gives the profile every value of the default profile but its names.
    bool ResetProfile(const std::wstring& name);
    // The internal name of the first profile that is not "Default".
    bool GetFirstUserProfileName(std::wstring& name) const;

    // Replaces the applications from an application list document.
    void LoadApplicationList(const std::wstring& xml);
    // The "applicationlist" element, with the default program last when asked.
    std::wstring GetApplicationListXml(bool withDefault) const;
    // The applications that open a format: the default program. Always 1.
    int GetSupportedAppList(const std::wstring& formatKey, std::wstring& out) const;
    void ClearProfiles();
    void ClearApplications();

    // The device's image formats ("IMG_" + id), the output emptied first.
    void GetImageFormatEntries(OutputFormatTable& table) const;
    // The image and OCR formats of the device and this PC.
    void BuildOutputFormatTable(OutputFormatTable& table) const;

    // The watermark page's option lists (ScanProfileMgrWatermark.cpp): the upright, regular,
    // proportional TrueType families of this PC (read once per manager), the sizes and shades, and
    // the configured styles and angles translated (empty when not configured).
    std::wstring GetFontListXml();
    static std::wstring GetFontSizeListXml();
    static std::wstring GetShadeListXml();
    std::wstring GetFontStyleListXml() const;
    std::wstring GetAngleListXml() const;

    // The braced class id of the scan-to-PC program's callback class from the configuration.
    std::wstring GetCallbackClass() const;

    // The text in the user's language; empty without a localization service.
    std::wstring LocalizeText(const std::wstring& text) const;

    ILocalize* localizer_ = nullptr;
    std::vector<std::unique_ptr<ScanProfile>> profiles_;
    std::vector<std::unique_ptr<ScanApplication>> applications_;
    std::wstring configFilePath_;
    std::wstring profileTemplate_;
    IUIManager* uiManager_ = nullptr;
    IConfig* uiConfigMgr_ = nullptr;
    std::list<std::wstring> fontNames_;
    std::wstring selectedProfileName_;
    std::wstring selectedTabName_;
    ScanDeviceCaps caps_;

private:
    // The device's list defaults and orientation for the default profile.
    void ApplyDeviceDefaults(ScanProfile& profile) const;
    // A "pcscandata" list of the configuration, translated; empty when it cannot be read.
    std::wstring ConfiguredList(const wchar_t* key) const;
    // A configured list of "pcscandata" with the texts of its items translated; a value that does
    // not parse unchanged; empty when it cannot be read.
    std::wstring TranslatedItems(const wchar_t* key, const wchar_t* item) const;
    // The index of the first profile whose internal name equals the name ignoring case; -1 when none.
    int IndexOfNoCase(const std::wstring& name) const;
};
