// Test and benchmark support: a translator that marks every text with "~", and a localization
// manager for locale "fr" over it, configured in the shared Config.xml of the current home.
#pragma once

#include "common/FileUtil.h"
#include "localization/Localize.h"
#include "localization/TranslatorFactory.h"

#include <plat/text.h>

#include <filesystem>
#include <fstream>
#include <memory>

class MarkTranslator : public ITranslator {
public:
    // The text after a "~".
    bool Translate(const std::wstring& text, std::wstring& out, int) override
    {
        out = L"~" + text;
        return true;
    }
    // Keeps nothing of the settings.
    void Initialize(const std::wstring&) override {}
    // The locale given.
    void SetLocale(const std::wstring& locale) override { m_targetLocale = locale; }

    // A new manager for "fr" translating through this translator (filed as "xmlmap").
    static std::unique_ptr<Localize> FrenchManager()
    {
        std::filesystem::path shared =
            std::filesystem::path(plat::toUtf8(FileUtil::GetCommonAllUsersFolder())) / "Config.xml";
        std::ofstream(shared) << "<QVRConfig><section id=\"UI\"><Localize><locale>fr</locale>"
                                 "<translator type=\"xmlmap\"/></Localize></section></QVRConfig>";
        TranslatorFactory::Register(L"xmlmap", [] { return std::make_unique<MarkTranslator>(); });
        return std::make_unique<Localize>();
    }
};
