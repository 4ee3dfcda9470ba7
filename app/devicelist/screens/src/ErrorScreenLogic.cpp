#include "devicelist/ErrorScreenLogic.h"

#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "devicelist/ScreenPage.h"
#include "uimanager/IUIManager.h"

namespace {

// The screen names the class serves.
constexpr const wchar_t* kScreens[] = {L"noconnection", L"tbd", L"noinfo"};

} // namespace

// The instance, made once under its own lock.
ErrorScreenLogic* ErrorScreenLogic::Instance()
{
    return Singleton<ErrorScreenLogic>::Instance();
}

// Deletes the instance under the same lock.
void ErrorScreenLogic::DestroyInstance()
{
    Singleton<ErrorScreenLogic>::DestroyInstance();
}

// The page file both small screens write.
ErrorScreenLogic::ErrorScreenLogic() : pagePath_(ScreenPage::PathOf(L"LinkToProgram.xml")) {}

// The title of the navigation parameters, then the page.
int ErrorScreenLogic::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    (void)szScreenId;
    title_.clear();
    if (page != nullptr) {
        MsXmlWrapper params(page, false);
        if (params.IsLoaded())
            params.SelectText(L"/navigateparams/title", title_);
    }
    const bool saved = ScreenPage::Save(BuildDocument(title_), pagePath_);
    ScreenPage::Answer(page, saved ? pagePath_ : std::wstring());
    return saved ? 1 : 0;
}

// "noinformation" with the title, when there is one.
std::wstring ErrorScreenLogic::BuildDocument(const std::wstring& title)
{
    return L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"noinformation.xslt\" "
           L"type=\"text/xsl\"?><noinformation>" +
           ScreenPage::Element(L"title", title) + L"</noinformation>";
}

// Keeps the manager and registers the three screen names.
int ErrorScreenLogic::initLogicClass(IUIManager* manager)
{
    m_uiManager = manager;
    if (manager != nullptr)
        for (const wchar_t* screen : kScreens)
            manager->RegisterLogicClass(screen, this);
    return 1;
}

// Unregisters the three names.
int ErrorScreenLogic::unInitLogicClass()
{
    if (m_uiManager != nullptr)
        for (const wchar_t* screen : kScreens)
            m_uiManager->UnRegisterLogicClass(screen);
    m_uiManager = nullptr;
    return 1;
}

// Nothing to do.
int ErrorScreenLogic::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do.
int ErrorScreenLogic::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// The page raises no events.
int ErrorScreenLogic::OnEvent(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*)
{
    return 1;
}
