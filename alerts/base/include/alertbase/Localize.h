// The localisation of the alert, tray and supplies programs: one translator chosen by the
// "UI"/"Localize" entry, and the built-in product titles replaced by the installation's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "alertbase/ILocalize.h"
#include "alertbase/ITranslator.h"

namespace Alert {

class Localize : public ILocalize {
public:
    // The process-wide object, created on first call.
    static Localize* Instance();
    // Deletes the object with its translator; the next Instance() makes a new one.
    static void DestroyInstance();

    // What the tray configurator's build does differently: without a configuration entry it takes
    // the localization server with the system's UI language, and it initialises that server without
    // caching. Called before the first Instance().
    static void UseTrayBuild();
    // What the supplies program's build does differently: the localization server also prepares the
    // status-monitor's supplies strings (PSU). Called before the first Instance(); false goes back
    // to the alert program's modules.
    static void UseSuppliesBuild(bool on = true);

    // Reads the configuration and the OEM product texts.
    Localize();
    Localize(const Localize&) = delete;
    Localize& operator=(const Localize&) = delete;

    bool GetLocalizedStringWithTags(const std::wstring& english, const std::wstring& tagNames,
                                    const std::wstring& tagValues, std::wstring& out) override;
    bool GetLocalizedString(const std::wstring& localeId, const std::wstring& english, std::wstring& out,
                            int module) override;
    bool GetLocalizedString(const std::wstring& language, const std::wstring& english,
                            std::wstring& out) override;
    bool GetLocalizedString(const std::wstring& english, std::wstring& out) override;
    std::wstring GetLocale() override;
    std::wstring GetLanguageName() override;
    bool IsRightToLeft() override;
    std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                             const std::wstring& rootName,
                             const std::vector<std::wstring>& skipNames) override;
    std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                             const std::wstring& rootName) override;

    // Whether a translator was configured.
    bool HasTranslator() const { return translator_ != nullptr; }

private:
    void GetLocaleInformation();
    void LoadProductStrings();
    void SetRightToLeft();
    std::wstring ReplaceProductTitles(const std::wstring& text) const;
    void LocalizeNode(xmlNode* node, const std::string& attribute,
                      const std::vector<std::wstring>& skipNames);

    std::unique_ptr<ITranslator> translator_;
    std::wstring locale_ = L"en";
    bool rightToLeft_ = false;
    std::wstring productCode_;
    std::wstring productName_;
    std::wstring productTitle_;
};

} // namespace Alert
