// The configuration server's build of the scan profile manager: one per process while a
// configuration object lives, the selected device's capabilities and profiles, the option lists and
// OCR flag of the configuration, and the lock a whole select-and-read call holds.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ScanProfile.h"
#include "pcscan/OutputFormatTable.h"
#include "pcscan/ScanDeviceCaps.h"
#include "pcscan/ScanProfileMgr.h"

class MsXmlWrapper;

namespace PCScanConfig {

// What a look-up in the saved device list found.
enum class DeviceLookup { Found, NotListed, ListUnreadable };

class ScanProfileMgr : public ::ScanProfile::Source {
public:
    // The instance, created and initialised on the first call.
    static ScanProfileMgr* Instance();
    // Destroys the instance; the next Instance creates a fresh one.
    static void DestroyInstance();
    // Whether an instance exists.
    static bool Exists();
    // A configuration object begins or ends its use of the instance; the last one destroys it.
    static void AddUse();
    static void ReleaseUse();
    // The re-entrant lock a configuration call holds from selecting a device to its last read.
    static std::recursive_mutex& CallLock();

    ScanProfileMgr();
    ~ScanProfileMgr() override;
    ScanProfileMgr(const ScanProfileMgr&) = delete;
    ScanProfileMgr& operator=(const ScanProfileMgr&) = delete;

    // Reads the configuration folder and the profile template from the configuration.
    void Initialize();

    // Selects a device of the saved list: its capabilities, configuration file and profiles; a key
    // not found leaves no device selected.
    bool SelectDevice(const std::wstring& deviceKey);
    // As SelectDevice, telling a list that cannot be read from a device not in it.
    DeviceLookup SelectListedDevice(const std::wstring& deviceKey);
    // Loads only the capabilities of a listed device, by the key as given.
    DeviceLookup LoadDeviceCaps(const std::wstring& deviceKey);
    // "<data>/ScanConfig/PCScanConfig/<safe key>.xml", as the settings plug-in names it.
    void SetConfigFile(const std::wstring& deviceKey);
    // The profiles and applications of the configuration file; nothing is created or written.
    void LoadConfigFile();
    // The profiles of a configuration document, made anew or applied to those of the same name.
    void LoadProfiles(const std::wstring& xml, bool recreate);
    void LoadProfiles(const MsXmlWrapper& doc, bool recreate);
    ScanProfile* FindProfileByName(const std::wstring& name) const;
    void ClearProfiles();
    // The applications of an "applicationlist" element, and that element without the default one.
    void LoadApplicationList(const std::wstring& xml);
    void ClearApplications();
    std::wstring GetApplicationListXml() const;

    // While one lives, each "pcscandata" option list is read once and kept (a whole document's
    // rendering); under the call lock.
    class OptionListHold {
    public:
        explicit OptionListHold(const ScanProfileMgr& mgr);
        ~OptionListHold();
        OptionListHold(const OptionListHold&) = delete;
        OptionListHold& operator=(const OptionListHold&) = delete;

    private:
        const ScanProfileMgr& mgr_;
    };

    // The id of the item of the "pcscandata" list whose text is exactly the text; empty when none.
    std::wstring GetOptionId(const std::wstring& listName, const std::wstring& itemText) const;
    // Whether the list has an item of that id, ignoring case.
    bool HasOptionId(const std::wstring& listName, const std::wstring& id) const;
    // The configuration's OCR engine flag, "0" without one.
    std::wstring GetKeshenOcrSupport() const;
    // The device's file formats as image entries, keyed "IMG_" + id when prefixed.
    void BuildOutputFormatTable(OutputFormatTable& table, bool prefixed) const;
    // The prefixed entries, for the profiles read against this manager.
    void BuildOutputFormatTable(OutputFormatTable& table) const override
    {
        BuildOutputFormatTable(table, true);
    }

    // The scan-to-PC registration request of the device from the scan credential list; empty when
    // the device has no usable entry.
    std::wstring GetNetUserInfo(const std::wstring& deviceKey);

    const std::list<std::unique_ptr<ScanProfile>>& Profiles() const { return profiles_; }
    const ScanDeviceCaps& Caps() const override { return caps_; }
    ScanDeviceCaps& Caps() { return caps_; }
    const std::wstring& ConfigFilePath() const { return configFilePath_; }
    const std::wstring& ProfileTemplate() const { return profileTemplate_; }
    void SetProfileTemplate(const std::wstring& text) { profileTemplate_ = text; }

private:
    // The saved device list's entry of the key: the name its files go by and the lookup's result.
    DeviceLookup FindListedDevice(const std::wstring& deviceKey, std::wstring& name) const;

    // An item of an option list: its id and its text.
    struct OptionItem {
        std::wstring id;
        std::wstring text;
    };
    // The items of a list while a hold lives (read on its first use), else null.
    const std::vector<OptionItem>* HeldOptionList(const std::wstring& listName) const;

    // What a plain configuration file was last read as: used again while the file's bytes, the
    // template and what reading takes from the capabilities stay the same.
    struct ReadConfig {
        std::string bytes;
        std::wstring profileTemplate;
        std::vector<std::wstring> capabilityKey;
        bool hasApplications = false;
        std::wstring applications;
        std::vector<std::unique_ptr<ScanProfile>> profiles;
    };

    std::list<std::unique_ptr<ScanProfile>> profiles_;
    std::unique_ptr<ReadConfig> readConfig_;
    ::ScanProfileMgr applications_;
    std::wstring configFilePath_;
    std::wstring profileTemplate_;
    std::wstring activationListPath_;
    ScanDeviceCaps caps_;
    mutable int optionListHolds_ = 0;
    mutable std::map<std::wstring, std::vector<OptionItem>> heldOptionLists_;
};

} // namespace PCScanConfig
