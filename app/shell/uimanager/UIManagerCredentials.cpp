// The UI manager as the device-credential service: the log-in of a device, the scan-to-PC account
// and the credentials of the other authentication types, with the credential store's questions.
#include "UIManager.h"

#include <cwchar>
#include <vector>

#include "UIConfigMgr.h"
#include "common/XmlText.h"
#include "controls/CDevSettingLoginDlg.h"
#include "controls/CScanIDDlg.h"
#include "controls/GuiThread.h"
#include "credentials/CredentialRecord.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "uimanager/PageData.h"

#include <QWidget>

namespace {

// The control id of the class that keeps an authentication type's credentials.
const wchar_t* credentialControlId(const std::wstring& authType)
{
    const std::wstring type = plat::toLowerAscii(authType);
    return type == L"accounting" ? L"userpreferences.accountingcredential"
           : type == L"smtp"     ? L"alertsettings.smtp"
                                 : L"userpreferences.advancedcredential";
}

// The credential text "<userid>..</userid><password>..</password>" of a log-in, wiping its password.
std::wstring credentialText(LoginInfo& info)
{
    std::wstring text;
    XmlText::SetTagValue(text, L"userid", info.userId);
    XmlText::SetTagValue(text, L"password", info.password);
    plat::wipeSecret(info.password);
    return text;
}

// Hands the credential text to the caller's string and wipes the local copy.
void handOver(std::wstring& text, std::wstring* out)
{
    if (out != nullptr)
        out->swap(text);
    plat::wipeSecret(text);
}

} // namespace

// The credential text of an authentication type: asked of the class that keeps it (useStored 1),
// else of the authentication dialog.
bool UIManager::GetAuthCredential(const std::wstring& authType, wchar_t* result, int useStored)
{
    if (result == nullptr)
        return false;
    std::vector<wchar_t> answer(PageData::kAnswerChars, 0);
    if (useStored == 1) {
        onExternalEvent(credentialControlId(authType), L"get", L"", answer.data());
    } else {
        std::wstring data = L"<dlgdata><authtype>" + XmlText::Escape(authType) + L"</authtype></dlgdata>";
        showModalDlg(L"AUTHENTICATE_DLG", data.c_str(), answer.data());
    }
    std::wstring text(answer.data(), wcsnlen(answer.data(), answer.size()));
    std::fill(answer.begin(), answer.end(), 0);
    if (text.empty())
        return false;
    // A stored password comes back protected under its control id, as page script sees it too;
    // only the program's own log-in opens it.
    std::wstring password;
    if (useStored == 1 && XmlText::GetTagValue(text, L"password", password) &&
        plat::isProtectedSecret(password)) {
        std::wstring plain = plat::unprotectSecret(password, credentialControlId(authType));
        XmlText::SetTagValue(text, L"password", plain);
        plat::wipeSecret(plain);
    }
    plat::wipeSecret(password);
    PageData::CopyInto(result, PageData::kAnswerChars, text);
    plat::wipeSecret(text);
    return true;
}

// Device credentials of the device at `key`: the stored ones (silent), or those typed in the
// log-in dialog, which stores them for that device. The dialog is shown on the GUI thread while a
// calling worker waits; when it could not store them, what was typed still serves.
long UIManager::GetDeviceLogin(const std::wstring& key, std::wstring* out, int silent)
{
    CredentialRecord record(this);
    record.Load();
    LoginInfo info{key, {}, {}};
    long r = CredentialRecord::kOk;
    if (silent == 0) {
        // What the user types goes to the device as it is; KeepDeviceLogin stores it once the
        // device took it.
        int answer = 2;
        LoginDialogHook hook;
        {
            std::lock_guard<std::mutex> l(hookLock_);
            hook = loginDialogHook_;
        }
        SetModalDlgShown(1);
        if (hook) {
            answer = hook(info.userId, info.password) ? 1 : 2;
        } else {
            RunOnGuiThread([&] {
                CDevSettingLoginDlg dlg(static_cast<QWidget*>(mainWindow_.load()), key);
                answer = dlg.DoModal();
                if (answer == 1) {
                    info.userId = dlg.UserId();
                    info.password = dlg.Password();
                }
            });
        }
        SetModalDlgShown(0);
        if (answer != 1) {
            plat::wipeSecret(info.password);
            return 1;
        }
    } else {
        r = record.LoadDeviceCredentials(CredentialRecord::kDeviceLogin, info);
    }
    if (r != CredentialRecord::kOk) {
        plat::wipeSecret(info.password);
        return kNoLoginStored;
    }
    std::wstring text = credentialText(info);
    handOver(text, out);
    return 0;
}

// Slot 4: stores the log-in the device took; a failed save is told.
long UIManager::KeepDeviceLogin(const std::wstring& key, const std::wstring& text)
{
    CredentialRecord record(this);
    record.Load();
    LoginInfo info{key, {}, {}};
    XmlText::GetTagValue(text, L"userid", info.userId);
    XmlText::GetTagValue(text, L"password", info.password);
    const bool saved =
        record.SaveDeviceCredentials(CredentialRecord::kDeviceLogin, info) == CredentialRecord::kOk;
    plat::wipeSecret(info.password);
    if (!saved)
        ShowMessageBoxLocalised(L"Credentials save failed", 0x40, nullptr);
    return saved ? 0 : kNoLoginStored;
}

// Slot 3: the scan-to-PC login of the selected device, never saved here.
long UIManager::GetScanLogin(const std::wstring& key, std::wstring* out, int useStored, int dialog)
{
    return GetScanLoginForDevice(key, L"", out, useStored, 0, dialog);
}

// The scan-to-PC login of the device at `address` (the selected device when empty): the stored
// one saved for the device (save), the stored one (useStored), or the Scan ID dialog's.
long UIManager::GetScanLoginForDevice(const std::wstring& unused, const std::wstring& address,
                                      std::wstring* out, int useStored, int save, int dialog)
{
    (void)unused;
    LoginInfo info{address, {}, {}};
    CredentialRecord record(this);
    record.Load();
    long r = kNoLoginStored;
    if (save != 0) {
        if (record.LoadDeviceCredentials(CredentialRecord::kScanAccount, info) == CredentialRecord::kOk) {
            record.SaveDeviceCredentials(CredentialRecord::kScanAccount, info);
            r = 0;
        }
    } else if (useStored != 0) {
        r = record.LoadDeviceCredentials(CredentialRecord::kScanAccount, info) == CredentialRecord::kOk
                ? 0
                : kNoLoginStored;
    } else {
        int answer = 2;
        bool saved = false;
        SetModalDlgShown(1);
        RunOnGuiThread([&] {
            CScanIDDlg dlg(address, dialog != 0, static_cast<QWidget*>(mainWindow_.load()));
            answer = dlg.DoModal();
            saved = dlg.Saved();
            if (answer == 1 && !saved) {
                info.userId = dlg.ScanId();
                info.password = dlg.Pin();
            }
        });
        SetModalDlgShown(0);
        // On OK the dialog has saved the account for the device; what was typed serves otherwise.
        if (answer == 1)
            r = !saved || record.LoadDeviceCredentials(CredentialRecord::kScanAccount, info) ==
                              CredentialRecord::kOk
                    ? 0
                    : kNoLoginStored;
    }
    if (r != 0) {
        plat::wipeSecret(info.password);
        return kNoLoginStored;
    }
    std::wstring text = credentialText(info);
    handOver(text, out);
    return 0;
}

// Installs or removes the login-dialog test hook.
void UIManager::SetLoginDialogTestHook(LoginDialogHook hook)
{
    std::lock_guard<std::mutex> l(hookLock_);
    loginDialogHook_ = std::move(hook);
}
