// The localization server's three string modules, the ones taking part in their search order, and
// the collection of English texts no module translates (template files in "Strings/GEN"). Called
// under the server's operations lock only, except PickLanguage.
#pragma once

#include "AppLocModule.h"
#include "PSULocModule.h"
#include "SMLocModule.h"

#include <filesystem>
#include <string>
#include <vector>

class ModuleMgr {
public:
    // The module flag bit that switches collection on.
    static constexpr int kCollectBit = 0x80;

    ModuleMgr();

    // Takes the locale, flag and cache switch and loads the modules the flag names.
    void Initialize(const std::wstring& locale, int moduleFlag, bool cache);
    // Empties the module list and resets all three modules.
    void Reset();
    // The lookup: a preferred module (moduleId > 0) first, then the list in order. False, with out
    // set to enStr, when no module translates the text.
    bool getStringFromModules(const std::wstring& enStr, std::wstring& out, const std::wstring& localeId,
                              int moduleId);
    bool getStringFromModules(const std::wstring& enStr, std::wstring& out);
    bool getStringFromModules(const std::wstring& enStr, std::wstring& out, const std::wstring& localeId);
    bool getStringFromModules(const std::wstring& enStr, std::wstring& out, int moduleId);
    // Moves a loaded module to the position (clamped); false when none has that id.
    bool SetPriority(int moduleId, int priority);
    // The language whose status-monitor store file exists (the status-monitor module decides).
    std::wstring PickLanguage(const std::wstring& userCode, const std::wstring& systemCode) const;
    // Switches collection.
    void SetCollectMissing(bool on);

    // The modules taking part, first asked first.
    const std::vector<ILocModule*>& GetModules() const { return modules_; }
    // The folder the template files go to; empty until Initialize.
    const std::filesystem::path& GetGenFolder() const { return genFolder_; }

private:
    // The default order: status monitor, application, panel.
    void LoadModules();
    // Asks a module for the locale (its own when localeId is empty).
    static bool Ask(ILocModule* module, const std::wstring& enStr, std::wstring& out,
                    const std::wstring& localeId);
    // Writes the recording module's template file when its record grew since the last write.
    void WriteMissingStrings(ILocModule* recording);

    AppLocModule app_;
    SMLocModule sm_;
    PSULocModule psu_;
    std::vector<ILocModule*> modules_;
    int moduleFlag_ = 0;
    std::wstring locale_;
    bool cache_ = true;
    bool collect_ = false;
    std::filesystem::path genFolder_;
};
