// The no-information screen ("noinfo", "noconnection", "tbd"): a page naming the screen that has
// nothing to show, written from the title of its navigation parameters.
#pragma once

#include <string>

#include "uimanager/ILogicClass.h"

class IUIManager;

class ErrorScreenLogic : public ILogicClass {
public:
    // The process-wide instance, created on first call under the class's lock.
    static ErrorScreenLogic* Instance();
    // Deletes the instance under the same lock.
    static void DestroyInstance();

    ErrorScreenLogic();

    // Writes the page for the navigation parameters in `page` and answers its path there; 0 with
    // the empty text when it could not be written.
    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // The page document for a title.
    static std::wstring BuildDocument(const std::wstring& title);

private:
    IUIManager* m_uiManager = nullptr;
    std::wstring title_;
    std::wstring pagePath_;
};
