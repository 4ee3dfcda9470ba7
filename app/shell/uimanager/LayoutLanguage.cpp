#include "uimanager/LayoutLanguage.h"

#include "UIConfigMgr.h"
#include "common/MsXmlWrapper.h"
#include "plat/text.h"
#include "uimanager/ProcessTables.h"

// The configured language id and its flags.
LayoutLanguage LayoutLanguage::Current()
{
    std::wstring entry, locale;
    if (UIConfigMgr::Instance()->GetConfigData(L"UI", L"Localize", entry) == 0 && !entry.empty()) {
        MsXmlWrapper doc(entry, false);
        if (doc.IsLoaded())
            doc.SelectText(L"/Localize/locale", locale);
    }
    return Of(locale.empty() ? std::wstring(L"en") : locale);
}

// The flags of the id, looked up lower-cased as a substring of each list.
LayoutLanguage LayoutLanguage::Of(const std::wstring& locale)
{
    LayoutLanguage l;
    l.locale = locale;
    std::wstring lower = plat::toLowerAscii(locale);
    auto in = [&](const wchar_t* list) { return std::wstring(list).find(lower) != std::wstring::npos; };
    l.rightToLeft = in(QVR::Tables::kRightToLeftLanguages);
    l.longString = in(QVR::Tables::kLongStringLanguages);
    l.mediumString = in(QVR::Tables::kMediumStringLanguages);
    return l;
}

// The long-string class.
std::wstring LayoutLanguage::LongStringClass() const
{
    return longString ? L"2" : mediumString ? L"1" : L"0";
}
