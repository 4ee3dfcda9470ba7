#include "AddressBook.h"

#include "settings/DeviceSettingsMgr.h"

#include <string>

namespace QVR::DevSett {

// Keeps the manager and registers with it.
void AddressBook::SetManager(DeviceSettingsMgr* manager)
{
    manager_ = manager;
    if (manager != nullptr)
        manager->RegisterPage(L"AddressBook", this);
}

// Keeps the UI manager.
int AddressBook::initLogicClass(IUIManager* manager)
{
    uiManager_ = manager;
    return 1;
}

// Nothing to take down.
int AddressBook::unInitLogicClass()
{
    return 1;
}

// Nothing to do when shown.
int AddressBook::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do when hidden.
int AddressBook::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// Takes the document of a load; no other event is handled yet.
int AddressBook::OnEvent(const wchar_t*, const wchar_t* szEvent, const wchar_t*, wchar_t*)
{
    return szEvent != nullptr && std::wstring(szEvent) == L"PAGE_LOAD" ? 1 : 0;
}

// Keeps the XML version.
void AddressBook::SetXmlVersion(float version)
{
    xmlVersion_ = version;
}

} // namespace QVR::DevSett
