#include "controls/InputLanguage.h"

#include "controls/IDialogHost.h"

#include "common/XmlText.h"
#include "plat/textinput.h"

#include <string>

// Asks the plug-in, then the input method when the device refuses the language.
bool InputLanguageAccepted(const QWidget* window)
{
    std::wstring reply;
    DialogHost()->OnExternalEvent(L"pcscansettings.inputlang", L"supportedlanguage", L"", reply);
    std::wstring language, result;
    XmlText::GetTagValue(reply, L"language", language);
    XmlText::GetTagValue(reply, L"result", result);
    if (result != L"0")
        return true;
    const std::wstring prefix = language.substr(0, 2);
    if (prefix != L"KR" && prefix != L"CP" && prefix != L"CT")
        return false;
    return plat::isImeOpen(window) == 1;
}
