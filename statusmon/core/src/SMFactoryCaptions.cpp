// Captions and language files: the general-message translation file beside the program (an
// initialization file whose sections are nation codes), the captions read from it, the tray
// display names and the supplies site's language names.
#include <sys/stat.h>

#include <cwchar>

#include "EngineText.h"
#include "SMFactory.h"
#include "UserLog.h"
#include "common/IniFile.h"
#include "statusmon/ModuleFiles.h"

using enginetext::cut;

namespace {

// A caption: its key, its capacity (terminator included) and whether it defaults to its key.
struct CaptionSpec {
    SMCaption caption;
    const wchar_t* key;
    std::size_t capacity;
    bool keyIsDefault;
};

constexpr CaptionSpec kCaptions[] = {
    {SMCaption::Close, L"Close", 128, false},
    {SMCaption::UsersGuide, L"User's Guide", 128, false},
    {SMCaption::Troubleshooting, L"Troubleshooting", 128, false},
    {SMCaption::OrderSupplies, L"Order Supplies", 128, false},
    {SMCaption::Option, L"Option", 128, false},
    {SMCaption::Black, L"Black", 64, false},
    {SMCaption::Cyan, L"Cyan", 64, false},
    {SMCaption::Magenta, L"Magenta", 64, false},
    {SMCaption::Yellow, L"Yellow", 64, false},
    {SMCaption::NotAvailable, L"Not Available", 64, false},
    {SMCaption::Tray, L"Tray", 64, false},
    {SMCaption::PaperSize, L"Paper Size", 64, false},
    {SMCaption::Capacity, L"Capacity", 64, false},
    {SMCaption::PaperLevel, L"Paper Level", 64, false},
    {SMCaption::Tray1, L"Tray 1", 64, false},
    {SMCaption::Tray2, L"Tray 2", 64, false},
    {SMCaption::Tray3, L"Tray 3", 64, false},
    {SMCaption::Tray4, L"Tray 4", 64, false},
    {SMCaption::Tray5, L"Tray 5", 64, false},
    {SMCaption::MPTray, L"MP Tray", 64, false},
    {SMCaption::Tray1HCF, L"Tray 1 (HCF)", 64, false},
    {SMCaption::Tray2HCF, L"Tray 2 (HCF)", 64, false},
    {SMCaption::Tray3HCF, L"Tray 3 (HCF)", 64, false},
    {SMCaption::Tray4HCF, L"Tray 4 (HCF)", 64, false},
    {SMCaption::Tray5HCF, L"Tray 5 (HCF)", 64, false},
    {SMCaption::DisplayPrintingStatus, L"Display printing status message when printing is in progress.", 128,
     false},
    {SMCaption::OK, L"OK", 64, false},
    {SMCaption::Cancel, L"Cancel", 64, false},
    {SMCaption::SettingsOption, L"Option", 128, false},
    {SMCaption::PrintingJobAlert, L"Printing Job Alert", 128, false},
    {SMCaption::WebTroubleshooting, L"Use enhanced feature of troubleshooting via web contents.", 128, false},
    {SMCaption::PortNotConnected, L"The Port is not connected. Check it.", 128, false},
    {SMCaption::CommunicationFailure, L"Device communication failure. Please check and try again.", 128,
     true},
    {SMCaption::PleaseWait, L"Please wait...", 128, false},
    {SMCaption::Preparing, L"Preparing print job...", 128, false},
    {SMCaption::Printing, L"Printing in progress...", 128, false},
    {SMCaption::Completed, L"Printing is completed.", 128, false},
    {SMCaption::CanceledByOperator, L"Job has been canceled by operator.", 128, true},
    {SMCaption::WindowTitle, nullptr, 128, false},
    {SMCaption::PrinterStatus, L"Printer Status", 128, false},
    {SMCaption::Exit, L"Exit", 64, false},
    {SMCaption::EstimatedValue, L"* % value is estimated value", 128, false},
    {SMCaption::JobAccountingFailed, L"Job Accounting Failed : Check your ID/Password or user quota status.",
     128, false},
    {SMCaption::StatusNotAvailable, L"The printer status is not available.", 128, false},
    {SMCaption::JobPending, L"Your printing job is pending in Windows print queue.", 128, false},
    {SMCaption::OtherPrinterMonitored, L"Currently the other printer is being monitored.", 128, false},
    {SMCaption::ChangeMonitoredPrinter,
     L"Currently the other printer is being monitored. Would you like to change monitoring printer?", 128,
     true},
    {SMCaption::OssinServiceTag, L"Ossin Printer Service Tag", 128, false},
};

// The tray identifiers that have captions.
constexpr std::pair<const wchar_t*, SMCaption> kTrayNames[] = {
    {L"Tray 1", SMCaption::Tray1},          {L"Tray 2", SMCaption::Tray2},
    {L"Tray 3", SMCaption::Tray3},          {L"Tray 4", SMCaption::Tray4},
    {L"Tray 5", SMCaption::Tray5},          {L"MP Tray", SMCaption::MPTray},
    {L"Tray 1 (HCF)", SMCaption::Tray1HCF}, {L"Tray 2 (HCF)", SMCaption::Tray2HCF},
    {L"Tray 3 (HCF)", SMCaption::Tray3HCF}, {L"Tray 4 (HCF)", SMCaption::Tray4HCF},
    {L"Tray 5 (HCF)", SMCaption::Tray5HCF},
};

// The supplies site's language names.
constexpr std::pair<const wchar_t*, const wchar_t*> kLanguages[] = {
    {L"BP", L"portuguese-brazil"},
    {L"CP", L"simple-chinese"},
    {L"CT", L"traditional-chinese"},
    {L"DN", L"danish"},
    {L"DT", L"dutch"},
    {L"EN", L"english"},
    {L"FI", L"finnish"},
    {L"FN", L"french"},
    {L"GR", L"german"},
    {L"EL", L"greek"},
    {L"HB", L"hebrew"},
    {L"HU", L"hungarian"},
    {L"IT", L"italian"},
    {L"KR", L"korean"},
    {L"NR", L"norwegian"},
    {L"PO", L"polish"},
    {L"PT", L"portuguese"},
    {L"RU", L"russian"},
    {L"SP", L"spanish"},
    {L"SW", L"swedish"},
    {L"TK", L"turkish"},
};

// The file's modification time in nanoseconds; 0 when it cannot be read.
long long modificationTime(const std::wstring& path)
{
    struct stat st {};
    if (stat(WidePath(path).c_str(), &st) != 0)
        return 0;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

} // namespace

// The language file at m_szGMTrsPath, kept until it changes.
const IniFile* SMFactory::LanguageFile()
{
    if (m_szGMTrsPath.empty() || !NarrowFileExists(m_szGMTrsPath)) {
        m_languageFile.reset();
        return nullptr;
    }
    const long long time = modificationTime(m_szGMTrsPath);
    if (!m_languageFile || m_languageFilePath != m_szGMTrsPath || m_languageFileTime != time) {
        m_languageFile = std::make_unique<IniFile>(m_szGMTrsPath);
        m_languageFilePath = m_szGMTrsPath;
        m_languageFileTime = time;
    }
    return m_languageFile.get();
}

// The key's value in the section, keys compared without regard to ASCII case as profile reads do.
std::wstring SMFactory::ProfileString(const std::wstring& section, const std::wstring& key, std::size_t size)
{
    const IniFile* file = LanguageFile();
    if (!file || key.empty())
        return {};
    const std::string wanted = plat::toUtf8(key);
    for (const auto& [name, value] : file->GetSection(section))
        if (plat::equalsNoCaseAscii(plat::toUtf8(name), wanted))
            return cut(value, size - 1);
    return {};
}

// The window title's key by build; every other caption's own key.
std::wstring SMFactory::CaptionKey(SMCaption caption) const
{
    if (caption != SMCaption::WindowTitle) {
        for (const CaptionSpec& c : kCaptions)
            if (c.caption == caption)
                return c.key;
        return {};
    }
    if (m_bIsOEM == 0 || m_strOEMName.empty() || enginetext::sameWord(m_strOEMName, "VELTOR"))
        return L"Veltor Printer Status";
    if (enginetext::sameWord(m_strOEMName, "TARKIN"))
        return L"Tarkin Printer Status";
    if (enginetext::sameWord(m_strOEMName, "OSSIN"))
        return L"Ossin Printer Status";
    if (enginetext::sameWord(m_strOEMName, "CALDER"))
        return L"Calder Printer Status";
    return L"Printer Status";
}

// The mode, the nation, then every caption from the nation's section.
int SMFactory::SetLocalizedStringToControl(const std::wstring& nation)
{
    m_szGMTrsPath = GetModuleFolder() + L"/" + GetModuleBaseName() + L".trs";
    SMLOG(L"general message localized language file full path: %ls", m_szGMTrsPath.c_str());
    if (!NarrowFileExists(m_szGMTrsPath)) {
        SMLOG(L"Failed to find the general message translation file : %ls", m_szGMTrsPath.c_str());
        return 0;
    }
    SMLOG(L"After calling language file");
    const std::wstring support = ProfileString(L"GeneralMessageSupport", L"IsNotSupportedGM", 512);
    m_bNotGMMode = std::wcstol(support.c_str(), nullptr, 10) == 1 ? 1 : 0;
    SetNation(nation);
    SMLOG(L"After copying current nation");
    for (const CaptionSpec& c : kCaptions) {
        const std::wstring key = CaptionKey(c.caption);
        std::wstring value = ProfileString(m_szNation, key, c.capacity);
        if (value.empty() && c.keyIsDefault)
            value = cut(key, c.capacity - 1);
        m_captions[static_cast<int>(c.caption)] = value;
    }
    SMLOG(L"Return SetLocalizedStringToControl");
    return 1;
}

// The nation's translation of a single text.
std::wstring SMFactory::GetGeneralMessageText(const std::wstring& nation, const std::wstring& key)
{
    m_szGMTrsPath = GetModuleFolder() + L"/" + GetModuleBaseName() + L".trs";
    SMLOG(L"general message localized language file full path: %ls", m_szGMTrsPath.c_str());
    if (!NarrowFileExists(m_szGMTrsPath)) {
        SMLOG(L"Failed to find the general message translation file : %ls", m_szGMTrsPath.c_str());
        return {};
    }
    SMLOG(L"After calling language file");
    SetNation(nation);
    SMLOG(L"After copying current nation");
    m_szGMText = ProfileString(m_szNation, key, 128);
    return m_szGMText.empty() ? key : m_szGMText;
}

// Exact identifiers only.
std::wstring SMFactory::GetTrayDisplayName(const std::wstring& trayId) const
{
    for (const auto& [id, caption] : kTrayNames)
        if (trayId == id)
            return Caption(caption);
    return {};
}

// The first code of the table that equals the nation; "english" otherwise.
const std::wstring& SMFactory::GetLanguageName(const std::wstring& nation)
{
    m_szLanguageName = L"english";
    for (const auto& [code, name] : kLanguages) {
        if (nation == code) {
            m_szLanguageName = name;
            break;
        }
    }
    return m_szLanguageName;
}
