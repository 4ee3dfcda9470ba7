#include "ordersupply/Dispatch.h"

#include "ordersupply/UIManager.h"

namespace OrderSupply {

// The UI manager's.
void Dispatch::Shown(const std::wstring& screen, const std::wstring& data, wchar_t* reply)
{
    UIManager::Instance()->OnShown(screen.c_str(), data.c_str(), reply);
}

// The UI manager's.
void Dispatch::Hidden(const std::wstring& screen, const std::wstring& data, wchar_t* reply)
{
    UIManager::Instance()->OnHidden(screen.c_str(), data.c_str(), reply);
}

// The UI manager's.
void Dispatch::Event(const std::wstring& control, const std::wstring& event, const std::wstring& data,
                     wchar_t* reply)
{
    UIManager::Instance()->onExternalEvent(control.c_str(), event.c_str(), data.c_str(), reply);
}

// The UI manager's.
void Dispatch::EndDialog(const std::wstring& screen, const std::wstring& text)
{
    UIManager::Instance()->EndDialog(text.c_str(), screen.c_str());
}

// The UI manager's.
Alert::Localize* Dispatch::Localizer()
{
    return UIManager::Instance()->GetLocalizeManager();
}

} // namespace OrderSupply
