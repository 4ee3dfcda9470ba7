// The alert program's UI manager: logic classes and open popup dialogs by normalised screen name,
// page events and page-script calls routed to them, OEM queries, and the page folder of the
// user-interface language installed at start. Widgets live on the GUI thread: calls from other
// threads run there while the caller waits.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <OEMFramework/COEMManager.h>

#include "alertcore/Dispatch.h"
#include "alertbase/IUIManager.h"
#include "alertbase/OemQueries.h"

namespace Alert {

class CQVRPopupDlg;

class UIManager final : public IUIManager, public OemQueries {
public:
    // The screen of the alert list.
    static constexpr const wchar_t* kAlertListScreen = L"AlertListLogicClass";

    // The process-wide manager, created on first call.
    static UIManager* Instance();
    // Destroys the manager; a second call does nothing.
    static void DeleteInstance();
    // A screen name lower-cased A to Z.
    static std::wstring Normalize(const std::wstring& screen);

    int Initialize() override;
    int UnInitialize() override;
    int RegisterLogicClass(const wchar_t* screen, ILogicClass* logic) override;
    int UnRegisterLogicClass(const wchar_t* screen) override;
    int showModalDlg(const wchar_t* ignored, const wchar_t* dialogData, wchar_t* result) override;
    int callJavaScript(const wchar_t* function, DISPPARAMS* params, VARIANT* result,
                       const wchar_t* screen) override;
    int onExternalEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data,
                        wchar_t* result) override;
    int initializeScreen(const wchar_t* screen, wchar_t* page) override;
    int NaviageToUrl(const wchar_t* url) override;
    Localize* GetLocalizeManager() override;
    ILogger* GetLogger() override;
    long SendMessageToScreen(const wchar_t* screen, unsigned message, std::uintptr_t wParam,
                             std::intptr_t lParam) override;

    // Creates the modeless popup once, shows or hides it; its return text goes to `result`.
    int ShowModelessDlg(const wchar_t* dialogData, wchar_t* result);
    // The modeless popup, or null.
    CQVRPopupDlg* ModelessPopup();
    // Destroys the modeless popup (the alert list's end).
    void DestroyModelessPopup();

    // Files a dialog under its screen, replacing another.
    void RegisterPopupDialog(const wchar_t* screen, CQVRPopupDlg* dialog);
    // Removes the screen's entry while it is this dialog.
    void UnregisterPopupDialog(const wchar_t* screen, CQVRPopupDlg* dialog);

    bool OnShown(const wchar_t* text, wchar_t* result, const wchar_t* control);
    bool OnHidden(const wchar_t* text, wchar_t* data, const wchar_t* control);
    // Appends the text to the screen's popup and cancels it; false without one.
    bool EndDialog(const wchar_t* text, const wchar_t* screen);
    // "true" when the alert list's popup is registered and visible, else "false".
    int IsAlertListVisible(wchar_t* buffer);

    long GetFullModelName(const std::wstring& modelName, std::wstring& fullName);
    long IsSupportedManufacturer(const std::wstring& name, std::wstring& listed);

    // The page object every popup hands its page.
    Dispatch* GetDispatch() { return &dispatch_; }
    // The alert list logic, initialised by Initialize and ended by UnInitialize.
    void SetAlertListLogic(std::shared_ptr<ILogicClass> logic);
    // The folder the layouts are copied from (the program's folder unless set).
    void SetProgramFolder(std::filesystem::path folder);
    // Copies the layout of the reading direction ("HTML Layouts", "HTML Layouts_RTL") when the stored
    // choice names another one, and records it.
    void InstallPages(bool rightToLeft);
    // The user's page folder.
    std::filesystem::path PageFolderPath() const;

    UIManager();
    ~UIManager();
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

private:
    ILogicClass* FindLogic(const std::wstring& screen);
    CQVRPopupDlg* FindPopup(const std::wstring& screen);
    // The popup for the screen id of a dialog-data document ("/dlgdata/screenid").
    static std::unique_ptr<CQVRPopupDlg> MakePopup(const wchar_t* dialogData, std::wstring* display);

    std::mutex lock_;
    std::map<std::wstring, ILogicClass*> logicClasses_;
    std::map<std::wstring, CQVRPopupDlg*> popups_;
    std::unique_ptr<CQVRPopupDlg> modeless_;
    Dispatch dispatch_;
    std::shared_ptr<ILogicClass> alertList_;
    std::filesystem::path programFolder_;
};

// Runs the function on the GUI thread, waiting for it when called from another thread.
void RunOnGuiThread(const std::function<void()>& run);

} // namespace Alert
