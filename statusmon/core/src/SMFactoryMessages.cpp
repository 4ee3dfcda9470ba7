// Status messages: where the displayed text of a status comes from (the universal driver's
// translation file, the localization server, the general-message translation file, or the
// document's English text), and the lookup by English text of the general-message file's mode.
#include "EngineText.h"
#include "SMFactory.h"
#include "UserLog.h"
#include "statusmon/ModuleFiles.h"

using enginetext::cut;

namespace {

// The key form of an English text: upper case without periods, blanks and "#".
std::wstring keyForm(const std::wstring& english)
{
    std::wstring out;
    for (wchar_t c : plat::toUpperAscii(std::wstring_view(english)))
        if (c != L'.' && c != L' ' && c != L'#')
            out += c;
    return out;
}

} // namespace

// By English text in the language file's mode, else by the chosen source.
int SMFactory::SetLocalizedMessage(const std::wstring& nation)
{
    if (m_bNotGMMode == 1) {
        std::wstring message;
        const int found = GetLocalizedMessageInNotGMMode(m_szStatusCode, nation, message, kLocalizedLength);
        SetLocalizedStatus(message);
        return found;
    }
    const std::wstring text = GetLocalizedStatusText(m_szStatusCode, nation);
    if (text.empty() || text.size() > kLocalizedLength) {
        SMLOG(L"Failed to set localized message on BOOL SMFactory::SetLocalizedMessage(LPTSTR pszNation).");
        return 0;
    }
    SetLocalizedStatus(text);
    return 1;
}

// The English text, then its key form, as keys of the nation's section; else the English text.
int SMFactory::GetLocalizedMessageInNotGMMode(const std::wstring& statusKey, const std::wstring& section,
                                              std::wstring& out, std::size_t size)
{
    const std::wstring english = m_parser.GetStatusString(statusKey).value_or(std::wstring());
    for (const std::wstring& key : {english, keyForm(english)}) {
        const std::wstring value = ProfileString(section, key, kMessageLength);
        if (!value.empty()) {
            out = cut(value, size - 1);
            return 1;
        }
    }
    if (english.size() <= kMessageLength)
        out = cut(english, size - 1);
    SMLOG(L"Failed to get localized message in NotGM mode.");
    return 0;
}

// "EN" shows the document's text; otherwise the driver's file, the server or the general-message
// file by the installation flags, each falling back to the document's text.
std::wstring SMFactory::GetLocalizedStatusText(const std::wstring& statusKey, const std::wstring& nation)
{
    if (nation == L"EN")
        return m_parser.GetStatusString(m_szStatusCode).value_or(std::wstring());
    if (IsUniversalDriverInstalled() && FindDriverTranslationFile(nation) &&
        CheckStringExistedInDriverTrs(statusKey, nation)) {
        SMLOG(L"%ls", m_szDriverTranslation.c_str());
        m_bTranslated = 1;
        CheckStringExistedInGMTrs(statusKey, nation);
        return m_szDriverTranslation;
    }
    if (!IsUniversalDriverInstalled() && IsWexInstalled() && TranslateByLocalizationServer(statusKey)) {
        SMLOG(L"Display status message from Wex translation : %ls", m_szServerTranslation.c_str());
        m_bTranslated = 1;
        CheckStringExistedInGMTrs(statusKey, nation);
        return m_szServerTranslation;
    }
    if (FindGeneralMessageFile() && CheckStringExistedInGMTrs(statusKey, nation)) {
        SMLOG(L"Display status message from General message translation : %ls", m_szGMTranslation.c_str());
        m_bTranslated = 1;
        const std::wstring code = m_parser.GetStandardCode(statusKey).value_or(std::wstring());
        return code.empty() ? m_szGMTranslation : m_szGMTranslation + L" (" + code + L")";
    }
    SetMessage(m_szDocumentText, m_parser.GetStatusString(m_szStatusCode).value_or(std::wstring()));
    SMLOG(L"Display status message from SM.XML : %ls", m_szDocumentText.c_str());
    m_bTranslated = 0;
    return m_szDocumentText;
}

// The universal-driver flag.
int SMFactory::IsUniversalDriverInstalled()
{
    return m_bUniversalDriver == 1 ? 1 : 0;
}

// The Wex flag.
int SMFactory::IsWexInstalled()
{
    SMLOG(m_bWexInstalled == 1 ? L"Wex is installed." : L"Wex is NOT installed.");
    return m_bWexInstalled == 1 ? 1 : 0;
}

// "<folder>/<program><nation>.trs".
int SMFactory::FindDriverTranslationFile(const std::wstring& nation)
{
    m_szDriverTrsPath = GetModuleFolder() + L"/" + GetModuleBaseName() + nation + L".trs";
    return NarrowFileExists(m_szDriverTrsPath);
}

// Whether the document carries general messages.
int SMFactory::HasGeneralMessage()
{
    const int has = m_parser.HasGeneralMessages() == 1 ? 1 : 0;
    SMLOG(has ? L"General message is existed in sm.xml." : L"General message is NOT existed in sm.xml.");
    return has;
}

// "<folder>/<program>.trs".
int SMFactory::FindGeneralMessageFile()
{
    m_szGMTrsPath = GetModuleFolder() + L"/" + GetModuleBaseName() + L".trs";
    SMLOG(L"General message localized language file full path: %ls", m_szGMTrsPath.c_str());
    if (!NarrowFileExists(m_szGMTrsPath)) {
        SMLOG(L"Failed to find GM translation file -> %ls", m_szGMTrsPath.c_str());
        return 0;
    }
    return 1;
}

// The driver's file loaded for the nation, the English text looked up, the file emptied again.
int SMFactory::CheckStringExistedInDriverTrs(const std::wstring& statusKey, const std::wstring& nation)
{
    if (statusKey.empty())
        return 0;
    int found = 0;
    if (m_driverStrings.Initialize(m_szDriverTrsPath, nation)) {
        const std::wstring english = m_parser.GetStatusString(statusKey).value_or(std::wstring());
        std::wstring value;
        if (m_driverStrings.GetString(english, value)) {
            SetMessage(m_szDriverTranslation, value);
            found = 1;
        } else if (english.size() <= kMessageLength) {
            SetMessage(m_szDocumentText, english);
        }
    }
    m_driverStrings.Clear();
    return found;
}

// The entry's general-message tag, its text in the document, that text's translation in the
// nation's section.
int SMFactory::CheckStringExistedInGMTrs(const std::wstring& statusKey, const std::wstring& nation)
{
    if (statusKey.empty()) {
        SMLOG(L"English status string is NULL on SMFactory::CheckStringExistedInGMTrs()");
        return 0;
    }
    const std::optional<std::wstring> tag = m_parser.GetGeneralTagStr(statusKey);
    if (!tag) {
        SMLOG(L"GetGeneralTagStr returns NULL on SMFactory::CheckStringExistedInGMTrs()");
        return 0;
    }
    const std::wstring english = m_parser.GetStatusString(statusKey).value_or(std::wstring());
    if (tag->empty()) {
        SMLOG(
            L"Return value of m_parser.GetGeneralTagStr() is NULL on SMFactory::CheckStringExistedInGMTrs()");
        SetMessage(m_szDocumentText, english);
        return 0;
    }
    SMLOG(L"en key -> (%ls), general tag -> (%ls)", statusKey.c_str(), tag->c_str());
    {
        std::lock_guard<std::mutex> l(m_statusTextLock);
        m_szGeneralTag = cut(*tag, kKeyLength - 1);
    }
    if (const std::optional<std::wstring> text = m_parser.GetGeneralMessage(*tag)) {
        m_szGMLookup = ProfileString(nation, *text, kKeyLength);
        if (!m_szGMLookup.empty()) {
            SetMessage(m_szGMTranslation, m_szGMLookup);
            return 1;
        }
    }
    SMLOG(L"There is no localized string on SMFactory::CheckStringExistedInGMTrs()");
    if (english.size() <= kMessageLength)
        SetMessage(m_szDocumentText, english);
    return 0;
}
