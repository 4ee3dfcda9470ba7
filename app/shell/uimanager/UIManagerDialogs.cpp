// The UI manager's dialogs: the modal dialogs by id, the HTML popups, the loading dialog and the
// message boxes, each shown on the GUI thread with the modal-dialog flag set.
#include "UIManager.h"

#include <cwchar>
#include <filesystem>

#include "UIConfigMgr.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/SingletonLogger.h"
#include "controls/CQVRAppListDlg.h"
#include "controls/CQVRAuthenticateDlg.h"
#include "controls/CQVREmailAlertContentDlg.h"
#include "controls/CQVRLoadingDlg.h"
#include "controls/DialogData.h"
#include "controls/GuiThread.h"
#include "controls/QVRCalenderDlg.h"
#include "controls/QVRCommonInputDlg.h"
#include "controls/QVRMessageBox.h"
#include "controls/SystemDialogs.h"
#include "localization/Localize.h"
#include "plat/clock.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "uimanager/CQVRPopupDlg.h"
#include "uimanager/HtmlView.h"
#include "uimanager/PageData.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLongestBoxText = 254;

// Runs a dialog opened with the dialog data: on OK its result text goes to the buffer and 1.
template <class Dialog> int runResultDialog(const std::wstring& data, QWidget* owner, wchar_t* result)
{
    Dialog dlg(data, owner);
    if (dlg.DoModal() != 1)
        return 0;
    PageData::CopyInto(result, PageData::kAnswerChars, dlg.GetResultText());
    return 1;
}

// While it lives, hands the first modal dialog that shows to the hook, from inside that dialog's
// own loop (the dialog's exec() runs as with a user).
class ShownDialogAnswer final : public QObject {
public:
    ShownDialogAnswer(std::wstring id, UIManager::ModalDlgHook hook) : id_(std::move(id)), hook_(std::move(hook))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ShownDialogAnswer() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(watched) : nullptr;
        if (dialog == nullptr || answered_ || !dialog->isModal())
            return false;
        answered_ = true;
        QTimer::singleShot(0, dialog, [id = id_, hook = hook_, shown = QPointer<QDialog>(dialog)] {
            if (shown)
                hook(id, *shown);
        });
        return false;
    }

private:
    std::wstring id_;
    UIManager::ModalDlgHook hook_;
    bool answered_ = false;
};

} // namespace

// Shows the named dialog modally with the modal flag set; dialog data and results may hold
// secrets (typed passwords, PINs), so only the id and the return code are traced.
int UIManager::showModalDlg(const wchar_t* szDlgId, const wchar_t* szDialogData, wchar_t* result)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::showModalDlg");
    std::wstring id = plat::toUpperAscii(std::wstring(PageData::OrEmpty(szDlgId)));
    trace.Log(L"szDlgId = '" + id + L"'.");
    SetModalDlgShown(1);
    int answer = 0;
    std::wstring data = PageData::OrEmpty(szDialogData);
    if (!RunOnGuiThread([&] { answer = RunModalDlg(id, data, result); }))
        plat::trace(L"UIManager::showModalDlg: no dialog can be shown: " + id);
    SetModalDlgShown(0);
    trace.LogReturnValue(std::to_wstring(answer));
    return answer;
}

// The dialog table of showModalDlg; the dialog hook, when set, answers each dialog once shown.
int UIManager::RunModalDlg(const std::wstring& id, const std::wstring& data, wchar_t* result)
{
    QWidget* main = static_cast<QWidget*>(mainWindow_.load());
    ModalDlgHook hook;
    {
        std::lock_guard<std::mutex> l(hookLock_);
        hook = modalDlgHook_;
    }
    std::optional<ShownDialogAnswer> answer;
    if (hook && id != L"DHTML_DLG")
        answer.emplace(id, std::move(hook));
    if (id == L"FILE_OPEN") {
        DialogData d(data);
        SystemDialogs::FileRequest r{d.Get("/dlgdata/title"), d.Get("/dlgdata/defaultext"),
                                     d.Get("/dlgdata/filename"), d.Get("/dlgdata/filter"),
                                     plat::toLowerAscii(d.Get("/dlgdata/issaveas")) == L"1"};
        r.filter = r.filter.empty() ? L"All Files(*.*)|*.*|" : r.filter + L"|";
        std::wstring path;
        if (!SystemDialogs::ChooseFile(main, r, path))
            return 0;
        PageData::CopyInto(result, PageData::kAnswerChars, path);
        return 1;
    }
    if (id == L"FOLDER_OPEN") {
        std::wstring folder;
        if (!SystemDialogs::ChooseFolder(main, DialogData(data).Get("/dlgdata/title"), folder))
            return 0;
        PageData::CopyInto(result, PageData::kAnswerChars, folder);
        return 1;
    }
    if (id == L"DHTML_DLG") {
        QWidget* owner = QApplication::activeWindow();
        return RunPopup(data, owner != nullptr ? owner : main, false, result);
    }
    if (id == L"WEX_CALENDER") {
        DialogData d(data);
        QVRCalenderDlg dlg(main);
        if (std::wstring format = d.Get("/dlgdata/format"); !format.empty())
            dlg.SetFormat(format);
        if (std::wstring date = d.Get("/dlgdata/date"); !date.empty())
            dlg.SetDate(date);
        if (dlg.DoModal() != 0)
            PageData::CopyInto(result, PageData::kAnswerChars, dlg.GetDate());
        return 1;
    }
    if (id == L"AUTHENTICATE_DLG") {
        CQVRAuthenticateDlg dlg(DialogData(data).Get("/dlgdata/authtype"), main,
                                [this](const std::wstring& controlId, const std::wstring& text) {
                                    std::vector<wchar_t> answer(PageData::kAnswerChars, 0);
                                    onExternalEvent(controlId.c_str(), L"set", text.c_str(), answer.data());
                                });
        dlg.DoModal();
        PageData::CopyInto(result, PageData::kAnswerChars, dlg.GetResultText());
        return 1;
    }
    if (id == L"DEVICESETTING_AUTH")
        return 1;
    if (id == L"APPLIST_DLG")
        return runResultDialog<CQVRAppListDlg>(data, main, result);
    if (id == L"CMN_INPUT_DLG")
        return runResultDialog<QVRCommonInputDlg>(data, main, result);
    if (id == L"EMAIL_ALERT_EDIT_DLG")
        return runResultDialog<CQVREmailAlertContentDlg>(data, main, result);
    if (id == L"WEX_COLOR_PICKER") {
        int colour =
            SystemDialogs::ChooseColor(nullptr, static_cast<int>(std::wcstol(data.c_str(), nullptr, 10)));
        PageData::CopyInto(result, PageData::kAnswerChars, std::to_wstring(colour));
        return 1;
    }
    return 0;
}

// Shows an HTML popup owned by the main window.
int UIManager::ShowDHtmlDialog(const wchar_t* unused, const wchar_t* szDialogData, wchar_t* result,
                               bool noClose)
{
    (void)unused;
    std::wstring data = PageData::OrEmpty(szDialogData);
    RunOnGuiThread([&] { RunPopup(data, mainWindow_.load(), noClose, result); });
    return 1;
}

// Builds the popup; when its page was found, runs it and copies its return text. 1.
int UIManager::RunPopup(const std::wstring& dialogData, void* owner, bool noClose, wchar_t* result)
{
    DialogData d(dialogData);
    CQVRPopupArgs args{d.Get("/dlgdata/screenid"), owner,
                       d.Get("/dlgdata/data"),     d.Get("/dlgdata/localizetitle") != L"0",
                       d.ElementXml("/dlgdata"),   noClose};
    if (!popupFactory_)
        return 1;
    std::unique_ptr<CQVRPopupDlg> popup = popupFactory_(*this, args);
    if (!popup || !popup->IsCreated())
        return 1;
    popup->DoModal();
    std::wstring text;
    popup->GetReturnText(text);
    PageData::CopyInto(result, PageData::kAnswerChars, text);
    return 1;
}

// Installs the popup factory.
void UIManager::SetPopupFactory(PopupFactory factory)
{
    popupFactory_ = std::move(factory);
}

// A message box owned by the screen's popup or the main window.
int UIManager::ShowScreenMessageBox(const wchar_t* text, const wchar_t* szScreenId, unsigned type)
{
    return ShowBox(PageData::OrEmpty(text), type, ScreenOwner(szScreenId));
}

// A message box owned by the window, or by the active window.
int UIManager::ShowMessageBox(const std::wstring& text, unsigned type, void* owner)
{
    return ShowBox(text, type, owner);
}

// A translated message box with tags for a screen.
int UIManager::ShowScreenMessageBoxLocalisedWithTags(const wchar_t* text, const wchar_t* tagNames,
                                                     const wchar_t* tagValues, const wchar_t* szScreenId,
                                                     unsigned type)
{
    std::wstring shown;
    return BoxText(text, PageData::OrEmpty(tagNames), PageData::OrEmpty(tagValues), shown)
               ? ShowBox(shown, type, ScreenOwner(szScreenId))
               : 0;
}

// A translated message box for a screen.
int UIManager::ShowScreenMessageBoxLocalised(const wchar_t* text, const wchar_t* szScreenId, unsigned type)
{
    std::wstring shown;
    return BoxText(text, nullptr, nullptr, shown) ? ShowBox(shown, type, ScreenOwner(szScreenId)) : 0;
}

// A translated message box with tags.
int UIManager::ShowMessageBoxLocalisedWithTags(const wchar_t* text, const wchar_t* tagNames,
                                               const wchar_t* tagValues, unsigned type, void* owner)
{
    std::wstring shown;
    return BoxText(text, PageData::OrEmpty(tagNames), PageData::OrEmpty(tagValues), shown)
               ? ShowBox(shown, type, owner)
               : 0;
}

// A translated message box.
int UIManager::ShowMessageBoxLocalised(const wchar_t* text, unsigned type, void* owner)
{
    std::wstring shown;
    return BoxText(text, nullptr, nullptr, shown) ? ShowBox(shown, type, owner) : 0;
}

// The translation (with tags when names are given); refused when missing or too long to show.
bool UIManager::BoxText(const wchar_t* text, const wchar_t* tagNames, const wchar_t* tagValues,
                        std::wstring& out)
{
    Localize* localize = Localize::Instance();
    bool translated = tagNames != nullptr
                          ? localize->GetLocalizedStringWithTags(PageData::OrEmpty(text), tagNames,
                                                                 PageData::OrEmpty(tagValues), out)
                          : localize->GetLocalizedString(PageData::OrEmpty(text), out, 1);
    return translated && out.size() <= kLongestBoxText;
}

// The open popup's window of the screen, else the main window.
void* UIManager::ScreenOwner(const wchar_t* szScreenId)
{
    if (QWidget* popup = dynamic_cast<QWidget*>(FindPopup(szScreenId)))
        return popup;
    return mainWindow_.load();
}

// Shows the box on the GUI thread with the modal flag set; the reading-order bit is inverted for a
// right-to-left language. The test hook, when set, answers instead.
int UIManager::ShowBox(const std::wstring& text, unsigned type, void* owner)
{
    SetModalDlgShown(1);
    if (Localize::Instance()->IsRightToLeft())
        type ^= QVRMessageBox::kRtlReading;
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> l(hookLock_);
        hook = messageBoxHook_;
    }
    int answer = 0;
    if (hook) {
        answer = hook(text, type);
    } else {
        std::wstring caption = UIConfigMgr::Instance()->GetApplicationTitle();
        fs::path skin = plat::toPath(UIConfigMgr::Instance()->LoadAppData());
        std::wstring sheet =
            skin.empty() ? std::wstring() : plat::toWide(skin.parent_path() / "QVR_popupwindow.qss");
        if (!RunOnGuiThread([&] {
                QWidget* parent =
                    owner != nullptr ? static_cast<QWidget*>(owner) : QApplication::activeWindow();
                QVRMessageBox box(parent, caption, text, type, sheet);
                answer = box.DoModal();
            }))
            plat::trace(L"UIManager::ShowMessageBox: no box can be shown: " + text);
    }
    SetModalDlgShown(0);
    return answer;
}

// The modal-dialog flag.
int UIManager::IsModalDlgShown()
{
    return modalDlgShown_.load();
}

// Sets or clears the modal-dialog flag.
void UIManager::SetModalDlgShown(int flag)
{
    modalDlgShown_.store(flag);
}

// Runs the loading dialog of kind 101 or 102 on the GUI thread until it is closed or, where its
// screen's page can end the load, stopped by the user; 1. After kind 101 the main window hears of it. Other kinds show nothing and answer 0.
int UIManager::ShowLoadingDialog(int kind, const wchar_t* szScreenId)
{
    if (kind != 101 && kind != 102)
        return 0;
    std::wstring id = PageData::OrEmpty(szScreenId);
    CQVRLoadingDlg::Registry registry{
        [this](const std::wstring& screenId, void* window) {
            return RegisterLoadingDialog(screenId.c_str(), window);
        },
        [this](const std::wstring& screenId) { return UnregisterLoadingDialog(screenId.c_str()); }};
    RunOnGuiThread([&] {
        CQVRLoadingDlg dlg(id, static_cast<QWidget*>(mainWindow_.load()), registry);
        // The screens whose page ends its load when the user stops the wait.
        const std::wstring key = PageData::KeyOf(id.c_str());
        if (key == PageData::KeyOf(L"DEVICESETTING_INFO_PROGRESS") ||
            key == PageData::KeyOf(L"SOLUTIONSETTING_INFO_PROGRESS") ||
            key == PageData::KeyOf(L"DETAIL_INFO_PROGRESS"))
            dlg.OfferStop();
        dlg.DoModal();
        if (kind == 101)
            if (auto* main = static_cast<QWidget*>(mainWindow_.load()))
                QCoreApplication::postEvent(main, new QEvent(static_cast<QEvent::Type>(QEvent::User + 10)));
    });
    return 1;
}

// Posts the close to the registered dialog of that id, waiting up to 3000 ms for it to register.
// A dialog that registers later still closes when it registers; the answer is then 0.
int UIManager::CloseLoadingDialog(const wchar_t* szScreenId)
{
    std::wstring key = PageData::KeyOf(szScreenId);
    const std::uint64_t start = plat::tickMs();
    for (;;) {
        {
            std::lock_guard<std::mutex> l(loadingLock_);
            if (!loadingScreenId_.empty()) {
                if (loadingScreenId_ != key || loadingWindow_ == nullptr)
                    return 0;
                QCoreApplication::postEvent(static_cast<CQVRLoadingDlg*>(loadingWindow_),
                                            new QEvent(CQVRLoadingDlg::kCloseEvent));
                return 1;
            }
            if (plat::tickMs() - start >= kLoadingWaitMs) {
                pendingClose_ = key;
                return 0;
            }
        }
        plat::sleepMs(20);
    }
}

// Keeps the first loading dialog's id and window (a CQVRLoadingDlg); a close that came too early
// for this id is posted now.
int UIManager::RegisterLoadingDialog(const wchar_t* szScreenId, void* window)
{
    std::lock_guard<std::mutex> l(loadingLock_);
    if (!loadingScreenId_.empty())
        return 0;
    loadingScreenId_ = PageData::KeyOf(szScreenId);
    loadingWindow_ = window;
    if (!pendingClose_.empty() && pendingClose_ == loadingScreenId_ && window != nullptr) {
        pendingClose_.clear();
        QCoreApplication::postEvent(static_cast<CQVRLoadingDlg*>(window),
                                    new QEvent(CQVRLoadingDlg::kCloseEvent));
    }
    return 1;
}

// Forgets the loading dialog of that id; 1 in every case.
int UIManager::UnregisterLoadingDialog(const wchar_t* szScreenId)
{
    std::lock_guard<std::mutex> l(loadingLock_);
    if (PageData::KeyOf(szScreenId) == loadingScreenId_) {
        loadingScreenId_.clear();
        loadingWindow_ = nullptr;
    }
    return 1;
}

// 1 while a loading dialog is registered.
int UIManager::IsLoadingDialogOpen()
{
    std::lock_guard<std::mutex> l(loadingLock_);
    return loadingScreenId_.empty() ? 0 : 1;
}

// Installs or removes the message-box test hook.
void UIManager::SetMessageBoxTestHook(MessageBoxHook hook)
{
    std::lock_guard<std::mutex> l(hookLock_);
    messageBoxHook_ = std::move(hook);
}

// Installs or removes the dialog test hook.
void UIManager::SetModalDlgTestHook(ModalDlgHook hook)
{
    std::lock_guard<std::mutex> l(hookLock_);
    modalDlgHook_ = std::move(hook);
}
