#include "localization/CommonLocalize.h"

#include "localization/TranslatorSettings.h"
#include "plat/trace.h"

namespace {

// The language id when the server gives none.
constexpr int kEnglishLangId = 1033;

} // namespace

// The generation-mode and ignore-MUI flags.
void CommonLocalize::Initialize(const std::wstring& configXml)
{
    TranslatorSettings settings(configXml);
    m_genMode = settings.Flag("/translator/genmode");
    m_ignoreMui = settings.Flag("/translator/ignoremui");
}

// The locale; the first call also creates and initialises the server, which may answer with the
// locale and language id of the user-interface language.
void CommonLocalize::SetLocale(const std::wstring& locale)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_targetLocale = locale;
    if (m_pLocalize)
        return;
    HRESULT hr = CoCreateInstance(CLSID_QVRLocalize_CALDER, nullptr, CLSCTX_INPROC_SERVER, m_pLocalize);
    if (FAILED(hr) || !m_pLocalize) {
        plat::tracef("CommonLocalize: no localization server (0x%08X)", static_cast<unsigned>(hr));
        m_pLocalize = nullptr;
        return;
    }
    int flags = kAllModules + (m_genMode ? kGenerationMode : 0);
    if (m_ignoreMui) {
        m_pLocalize->InitializeWithLocale(flags, 1, BSTR(locale));
        return;
    }
    m_pLocalize->Initialize(flags, 1);
    int langId = 0;
    BSTR serverLocale;
    m_pLocalize->GetLocaMUIlIDandLangId(&langId, &serverLocale);
    // An empty locale says no more than a null one: the configured locale stays.
    if (!serverLocale.isNull() && serverLocale.length() > 0)
        m_targetLocale = serverLocale.str();
    m_langId = langId != 0 ? langId : kEnglishLangId;
}

// The server's string for the text in the module; the text itself when it has none.
bool CommonLocalize::Translate(const std::wstring& text, std::wstring& out, int module)
{
    std::lock_guard<std::mutex> hold(m_lock);
    BSTR result;
    if (m_pLocalize && SUCCEEDED(m_pLocalize->GetStringFromModule(module, BSTR(text), &result)) &&
        !result.isNull()) {
        out = result.str();
        return true;
    }
    out = text;
    return false;
}
