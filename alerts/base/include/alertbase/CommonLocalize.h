// The translator of type "commonlocalize": the suite's localization server.
#pragma once

#include <mutex>

#include "Localization/IQVRLocalize_CALDER.h"
#include "alertbase/ITranslator.h"

namespace Alert {

class CommonLocalize : public ITranslator {
public:
    // The caching flag the server is initialised with (the alert program's 1, the tray's 0) and
    // the modules it prepares.
    explicit CommonLocalize(int caching = 1, int modules = kModules) : caching_(caching), modules_(modules) {}

    bool Translate(const std::wstring& text, std::wstring& out, int module) override;
    void Initialize(const std::wstring& settingsXml) override;
    void SetLocale(const std::wstring& locale) override;

    // The modules the server is initialised for: APP and SM; the supplies program's adds PSU.
    static constexpr int kModules = APP | SM;
    static constexpr int kSuppliesModules = APP | SM | PSU;
    // Added to the module flags in generation mode.
    static constexpr int kGenerationMode = 0x80;

private:
    int caching_;
    int modules_;
    bool genMode_ = false;
    bool ignoreMui_ = false;
    ComPtr<IQVRLocalize_CALDER> server_;
    // The copy called after a wrong-thread answer.
    ComPtr<IQVRLocalize_CALDER> marshalled_;
    std::mutex lock_;
};

} // namespace Alert
