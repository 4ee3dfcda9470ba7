// The supplies program's UI manager: its screen logic and popup window by lower-cased screen id,
// page events and page-script calls routed to them, OEM queries, the page folder of the
// interface's reading direction, the localizer and the logger. Everything but Instance and
// DestroyInstance runs on the GUI thread.
#pragma once

#include <OEMFramework/COEMManager.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "alertbase/IUIManager.h"
#include "alertbase/OemQueries.h"
#include "ordersupply/Dispatch.h"

namespace OrderSupply {

class CQVRPopupDlg;

class UIManager final : public Alert::IUIManager, public Alert::OemQueries {
public:
    // The process-wide manager, created on first call with the localizer (the supplies build's).
    static UIManager* Instance();
    // Deletes the manager and the localizer; nothing when there is none.
    static void DestroyInstance();

    // OEM data, the pages, the screen logic and the logger. 1.
    int Initialize() override;
    // Ends the screen logic and the logger. 1.
    int UnInitialize() override;
    int RegisterLogicClass(const wchar_t* screen, Alert::ILogicClass* logic) override;
    int UnRegisterLogicClass(const wchar_t* screen) override;
    // Runs the popup of "/dlgdata/screenid" until it closes; its return text into `result`. 1.
    int showModalDlg(const wchar_t* ignored, const wchar_t* dialogData, wchar_t* result) override;
    // Calls a function of the page of a popup's screen: 1 when it ran, 0 otherwise.
    int callJavaScript(const wchar_t* function, DISPPARAMS* params, VARIANT* result,
                       const wchar_t* screen) override;
    // OEM property questions, else the event to the logic class of the control id's screen.
    int onExternalEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data,
                        wchar_t* result) override;
    // The page of the screen from its logic class; 0 without one.
    int initializeScreen(const wchar_t* screen, wchar_t* page) override;
    // There is no main view: 0.
    int NaviageToUrl(const wchar_t* url) override;
    Alert::Localize* GetLocalizeManager() override;
    Alert::ILogger* GetLogger() override;
    // The message to the screen's popup window; 0 without one.
    long SendMessageToScreen(const wchar_t* screen, unsigned message, std::uintptr_t wParam,
                             std::intptr_t lParam) override;

    // Files the window under its screen, replacing another.
    void RegisterPopupDialog(const wchar_t* screen, CQVRPopupDlg* dialog);
    // Removes the screen's entry while it is this window.
    void UnregisterPopupDialog(const wchar_t* screen, CQVRPopupDlg* dialog);
    // Message 1025 with the text to the screen's window; false without one.
    bool EndDialog(const wchar_t* text, const wchar_t* screen);
    // The logic class of the screen gets the text; false without one.
    bool OnShown(const wchar_t* screen, const wchar_t* data, wchar_t* reply);
    bool OnHidden(const wchar_t* screen, const wchar_t* data, wchar_t* reply);


    // The script object the popup window hands its page.
    Dispatch* GetDispatch() { return &pageDispatch_; }
    // The folder the layouts are copied from (the program's folder unless set).
    void SetProgramFolder(std::filesystem::path folder);
    // The user's page folder "UIScripts".
    static std::filesystem::path PageFolderPath();

    UIManager();
    ~UIManager();
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

private:
    Alert::ILogicClass* FindLogic(const std::wstring& screen) const;
    CQVRPopupDlg* FindPopup(const std::wstring& screen) const;
    // OnShown or OnHidden of the screen's logic class.
    bool PassText(const wchar_t* operation, const wchar_t* screen, const wchar_t* data, wchar_t* reply);

    std::map<std::wstring, Alert::ILogicClass*> logicClasses_;
    std::map<std::wstring, CQVRPopupDlg*> popups_;
    Dispatch firstDispatch_;
    Dispatch pageDispatch_;
    bool comInitialized_ = false;
    std::filesystem::path programFolder_;
};

} // namespace OrderSupply
