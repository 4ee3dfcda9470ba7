// The translator of type "commonlocalize": the localization server, found by its class id, and its
// string modules.
#pragma once

#include <mutex>
#include <string>

#include "Localization/IQVRLocalize_CALDER.h"
#include "localization/ITranslator.h"

class CommonLocalize : public ITranslator {
public:
    bool Translate(const std::wstring& text, std::wstring& out, int module) override;
    void Initialize(const std::wstring& configXml) override;
    void SetLocale(const std::wstring& locale) override;

    // The module flags: the four string modules.
    static constexpr int kAllModules = APP | SM | PSU | SCAN_SM;
    // Added to the module flags in generation mode.
    static constexpr int kGenerationMode = 128;

private:
    ComPtr<IQVRLocalize_CALDER> m_pLocalize;
    bool m_genMode = false;
    bool m_ignoreMui = false;
    // Serialises the calls into the server.
    std::mutex m_lock;
};
