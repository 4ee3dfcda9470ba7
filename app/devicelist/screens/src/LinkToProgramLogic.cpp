#include "devicelist/LinkToProgramLogic.h"

#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "devicelist/ScreenPage.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "uimanager/IUIManager.h"
#include "uimanager/LogicEvent.h"

// The instance, made once under its own lock.
LinkToProgramLogic* LinkToProgramLogic::Instance()
{
    return Singleton<LinkToProgramLogic>::Instance();
}

// Deletes the instance under the same lock.
void LinkToProgramLogic::DestroyInstance()
{
    Singleton<LinkToProgramLogic>::DestroyInstance();
}

// The page file both small screens write.
LinkToProgramLogic::LinkToProgramLogic() : pagePath_(ScreenPage::PathOf(L"LinkToProgram.xml")) {}

// Texts and actions of the navigation parameters, the action list, then the page.
int LinkToProgramLogic::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    (void)szScreenId;
    actions_.clear();
    title_.clear();
    content_.clear();
    button_.clear();
    if (page != nullptr) {
        MsXmlWrapper params(page, false);
        if (params.IsLoaded()) {
            params.SelectText(L"/navigateparams/title", title_);
            params.SelectText(L"/navigateparams/content", content_);
            params.SelectText(L"/navigateparams/button", button_);
            if (xmlNode* node =
                    plat::xml::selectSingle(params.GetDocument().get(), "/navigateparams/actions"))
                actions_ = plat::fromUtf8(plat::xml::serializeNode(node));
        }
    }
    actionList_.reset();
    if (!actions_.empty()) {
        actionList_ = std::make_unique<ActionInfoList>();
        actionList_->Load(actions_);
    }
    const bool saved = ScreenPage::Save(BuildDocument(title_, content_, button_, actions_), pagePath_);
    ScreenPage::Answer(page, saved ? pagePath_ : std::wstring());
    return saved ? 1 : 0;
}

// "linktoprogram" with the title, the content and, when there are actions, the button.
std::wstring LinkToProgramLogic::BuildDocument(const std::wstring& title, const std::wstring& content,
                                               const std::wstring& button, const std::wstring& actions)
{
    std::wstring doc =
        L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"linktoprogram.xslt\" "
        L"type=\"text/xsl\"?><linktoprogram>" +
        ScreenPage::Element(L"title", title) + ScreenPage::Element(L"content", content);
    if (!actions.empty())
        doc += ScreenPage::Element(L"linkbtn", button.empty() ? std::wstring(L"Link To Program") : button);
    return doc + L"</linktoprogram>";
}

// Keeps the manager, fills the event table and registers "linktoprogram".
int LinkToProgramLogic::initLogicClass(IUIManager* manager)
{
    m_uiManager = manager;
    if (manager == nullptr)
        return 1;
    events_[L"linktoprogram.linkbtn.onclick"] = &LinkToProgramLogic::OnLinkButtonClick;
    manager->RegisterLogicClass(L"linktoprogram", this);
    return 1;
}

// Empties the event table and unregisters.
int LinkToProgramLogic::unInitLogicClass()
{
    events_.clear();
    if (m_uiManager != nullptr)
        m_uiManager->UnRegisterLogicClass(L"linktoprogram");
    m_uiManager = nullptr;
    return 1;
}

// Nothing to do.
int LinkToProgramLogic::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do.
int LinkToProgramLogic::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// The handler of the lower-cased control and event, with its answer copied out.
int LinkToProgramLogic::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                                wchar_t* result)
{
    if (auto answer = LogicEvent::Run(*this, events_, szControlId, szEvent, szData))
        ScreenPage::Answer(result, *answer);
    return 1;
}

// Runs the actions whose requirements hold.
int LinkToProgramLogic::OnLinkButtonClick(const std::wstring& data, std::wstring& answer)
{
    (void)data;
    (void)answer;
    if (actionList_)
        actionList_->IsAvailable();
    return 1;
}
