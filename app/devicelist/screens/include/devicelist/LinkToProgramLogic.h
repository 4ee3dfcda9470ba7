// The link-to-program screen ("linktoprogram"): a title, a text and a button that runs the action
// list given in its navigation parameters.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "commands/ActionInfoList.h"
#include "uimanager/ILogicClass.h"

class IUIManager;

class LinkToProgramLogic : public ILogicClass {
public:
    // The process-wide instance, created on first call under the class's lock.
    static LinkToProgramLogic* Instance();
    // Deletes the instance under the same lock.
    static void DestroyInstance();

    LinkToProgramLogic();

    // Writes the page for the navigation parameters in `page` and answers its path there; 0 with
    // the empty text when it could not be written.
    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    // "linktoprogram.linkbtn.onclick" (any case) runs the actions; always 1.
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // Runs the screen's actions, when it has any; 1.
    int OnLinkButtonClick(const std::wstring& data, std::wstring& answer);
    // The page document for the texts.
    static std::wstring BuildDocument(const std::wstring& title, const std::wstring& content,
                                      const std::wstring& button, const std::wstring& actions);

private:
    using Handler = int (LinkToProgramLogic::*)(const std::wstring&, std::wstring&);

    IUIManager* m_uiManager = nullptr;
    std::map<std::wstring, Handler> events_;
    std::wstring actions_;
    std::wstring title_;
    std::wstring button_;
    std::wstring content_;
    std::unique_ptr<ActionInfoList> actionList_;
    std::wstring pagePath_;
};
