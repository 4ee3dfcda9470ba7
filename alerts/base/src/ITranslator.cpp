#include "alertbase/ITranslator.h"

#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"

namespace Alert {

// The target locale.
std::wstring ITranslator::GetLocale()
{
    return targetLocale_;
}

// Source and target compared without regard to case.
bool ITranslator::TargetIsSource() const
{
    return StringUtil::EqualNoCase(sourceLocale_, targetLocale_);
}

// One text of the settings document.
std::wstring ITranslator::SettingText(const std::wstring& settingsXml, const wchar_t* xpath)
{
    std::wstring text;
    try {
        MsXmlWrapper doc(settingsXml, false);
        if (doc.IsLoaded())
            doc.SelectText(xpath, text);
    } catch (const _com_error&) {
    }
    return text;
}

} // namespace Alert
