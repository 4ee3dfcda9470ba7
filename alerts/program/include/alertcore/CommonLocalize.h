// The translator of type "commonlocalize": the suite's localization server.
#pragma once

#include <mutex>

#include "Localization/IQVRLocalize_CALDER.h"
#include "alertcore/ITranslator.h"

namespace Alert {

class CommonLocalize : public ITranslator {
public:
    // The caching flag the server is initialised with (the alert program's 1, the tray's 0).
    explicit CommonLocalize(int caching = 1) : caching_(caching) {}

    bool Translate(const std::wstring& text, std::wstring& out, int module) override;
    void Initialize(const std::wstring& settingsXml) override;
    void SetLocale(const std::wstring& locale) override;

    // The modules the server is initialised for: APP and SM.
    static constexpr int kModules = APP | SM;
    // Added to the module flags in generation mode.
    static constexpr int kGenerationMode = 0x80;

private:
    int caching_;
    bool genMode_ = false;
    bool ignoreMui_ = false;
    ComPtr<IQVRLocalize_CALDER> server_;
    // The copy called after a wrong-thread answer.
    ComPtr<IQVRLocalize_CALDER> marshalled_;
    std::mutex lock_;
};

} // namespace Alert
