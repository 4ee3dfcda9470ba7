// The status engine's use of the localization server: creating the build's server, and
// translating a status text through it from any thread.
#include "EngineText.h"
#include "SMFactory.h"
#include "UserLog.h"

namespace {

// The builds, in the order of their log lines.
enum Build { kDefault, kTarkin, kOssin, kCalder };

// The log lines of a build's translation.
struct BuildLines {
    const wchar_t* absent;
    const wchar_t* failed;
    const wchar_t* error;
    const wchar_t* success;
};
constexpr BuildLines kLines[] = {
    {L"String translation failed on Wex.", L"String translation failed on Wex.",
     L"Wex Localization Server has some error 2, %x", L"Localized string is being displayed by Wex => %ls"},
    {L"String translation failed on Tarkin Wex.", L"String translation failed on Tarkin Wex.",
     L"Wex Tarkin Localization Server has some error, %x",
     L"Localized string is being displayed by Tarkin Wex => %ls"},
    {L"String translation failed on Ossin Wex.", L"String translation failed on Ossin Wex.",
     L"Wex Localization Server has some error 1, %x",
     L"Localized string is being displayed by Ossin Wex => %ls"},
    {L"String translation failed on CALDER Wex.", L"String translation failed on Calder Wex.",
     L"Wex Calder Localization Server has some error, %x",
     L"Localized string is being displayed by Calder Wex => %ls"},
};

} // namespace

// The build by the OEM flag and name; its server created, initialised and marshalled once.
int SMFactory::InitializeStatusMsgManager(int oemFlag, const std::wstring& oemName,
                                          const std::wstring& language)
{
    SMLOG(L"InitializeStatusMsgManager() %d, %ls %ls", oemFlag, oemName.c_str(), language.c_str());
    if (oemFlag == 0)
        return CreateServer(m_pLocalize, CLSID_QVRLocalize, language, false);
    if (enginetext::sameWord(oemName, "TARKIN"))
        return CreateServer(m_pLocalizeTarkin, CLSID_QVRLocalize_TARKIN, language, false);
    if (enginetext::sameWord(oemName, "OSSIN"))
        return CreateServer(m_pLocalizeOssin, CLSID_QVRLocalize_OSSIN, language, false);
    if (enginetext::sameWord(oemName, "CALDER")) {
        SMLOG(L"if CALDER");
        return CreateServer(m_pLocalizeCalder, CLSID_QVRLocalize_CALDER, language, true);
    }
    return 0;
}

// The maker's interface for the maker's build, else the OEM's.
IQVRLocalize_CALDER* SMFactory::ChosenServer(int& build) const
{
    if (m_bIsOEM == 0 || m_strOEMName.empty() || enginetext::sameWord(m_strOEMName, "VELTOR")) {
        build = kDefault;
        return m_pLocalize.get();
    }
    if (enginetext::sameWord(m_strOEMName, "TARKIN")) {
        build = kTarkin;
        return m_pLocalizeTarkin.get();
    }
    if (enginetext::sameWord(m_strOEMName, "OSSIN")) {
        build = kOssin;
        return m_pLocalizeOssin.get();
    }
    if (enginetext::sameWord(m_strOEMName, "CALDER")) {
        build = kCalder;
        return m_pLocalizeCalder.get();
    }
    build = -1;
    return nullptr;
}

// GetString with the entry's English text, through the marshalled copy on a foreign thread.
int SMFactory::TranslateByLocalizationServer(const std::wstring& statusKey)
{
    int build = -1;
    IQVRLocalize_CALDER* server = ChosenServer(build);
    if (build < 0)
        return 0;
    const BuildLines& lines = kLines[build];
    const std::optional<std::wstring> english = m_parser.GetStatusString(statusKey);
    if (!server || statusKey.empty() || !english || english->empty()) {
        SMLOG(lines.absent);
        return 0;
    }
    const BSTR text(*english);
    BSTR translated;
    HRESULT hr = E_FAIL;
    switch (build) {
    case kDefault:
        hr = GetStringAcrossThreads(m_pLocalize.get(), text, &translated);
        break;
    case kTarkin:
        hr = GetStringAcrossThreads(m_pLocalizeTarkin.get(), text, &translated);
        break;
    case kOssin:
        hr = GetStringAcrossThreads(m_pLocalizeOssin.get(), text, &translated);
        break;
    default:
        hr = GetStringAcrossThreads(m_pLocalizeCalder.get(), text, &translated);
        break;
    }
    if (FAILED(hr) || translated.length() == 0) {
        SMLOG(lines.error, static_cast<unsigned>(hr));
        SMLOG(lines.failed);
        return 0;
    }
    SetMessage(m_szServerTranslation, translated.str());
    SMLOG(lines.success, m_szServerTranslation.c_str());
    return 1;
}
