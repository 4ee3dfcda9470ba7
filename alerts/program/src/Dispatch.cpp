#include "alertcore/Dispatch.h"

#include "alertcore/IAlert.h"
#include "alertcore/UIManager.h"
#include "plat/text.h"

namespace Alert {

// A page object; the sink takes the events of an alert window.
Dispatch::Dispatch(IAlert* sink) : sink_(sink) {}

// The UI manager's.
void Dispatch::Shown(const std::wstring& screen, const std::wstring& data, wchar_t* reply)
{
    UIManager::Instance()->OnShown(data.c_str(), reply, screen.c_str());
}

// The UI manager's.
void Dispatch::Hidden(const std::wstring& screen, const std::wstring& data, wchar_t* reply)
{
    UIManager::Instance()->OnHidden(data.c_str(), reply, screen.c_str());
}

// The alert list's and the OEM property's to the UI manager, the rest to the sink.
void Dispatch::Event(const std::wstring& control, const std::wstring& event, const std::wstring& data,
                     wchar_t* reply)
{
    const std::wstring folded = plat::toLowerAscii(control);
    if (folded == L"alertlistlogicclass" || folded == L"oemframework.getproperty")
        UIManager::Instance()->onExternalEvent(control.c_str(), event.c_str(), data.c_str(), reply);
    else if (sink_ != nullptr)
        sink_->onExternalEvent(control.c_str(), event.c_str(), data.c_str(), reply);
}

// The UI manager's.
void Dispatch::EndDialog(const std::wstring& screen, const std::wstring& text)
{
    UIManager::Instance()->EndDialog(text.c_str(), screen.c_str());
}

// The UI manager's.
Localize* Dispatch::Localizer()
{
    return UIManager::Instance()->GetLocalizeManager();
}

} // namespace Alert
