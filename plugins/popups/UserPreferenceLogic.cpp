#include "UserPreferenceLogic.h"

#include <fstream>
#include <optional>
#include <sys/utsname.h>

#include "OEMFramework/COEMManager.h"
#include "PreferencesFile.h"
#include "common/FileUtil.h"
#include "common/XmlText.h"
#include "localization/ILocalize.h"
#include "plat/filename.h"
#include "plat/folders.h"
#include "plat/process.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace {

// The operating-system text is formatted into a buffer of this size.
constexpr std::size_t kOsTextChars = 260;

// PRETTY_NAME of an os-release file, unquoted; empty when it has none.
std::wstring prettyName(const char* file)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("PRETTY_NAME=", 0) != 0)
            continue;
        std::string value = line.substr(12);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return plat::fromUtf8(value);
    }
    return {};
}

} // namespace

// The tray program's file name as the OEM description gives it.
UserPreferenceLogic::UserPreferenceLogic() : PluginLogicClass(L"UserPreferenceLogic")
{
    COEMManager oem;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.apppaths.properties.pennant_exe_name",
                         trayProgramName_);
    oem.UnInitialize();
}

// The preferences page; the validation scope starts afresh.
int UserPreferenceLogic::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    (void)szScreenId;
    validationScope_.clear();
    return PluginFrame::CopyPagePath(page, FileUtil::GetAllUsersFolder() + L"/UIScripts/userpreferences.htm")
               ? 1
               : 0;
}

// The event table and the screen name.
int UserPreferenceLogic::initLogicClass(IUIManager* manager)
{
    if (!AttachManager(manager))
        return 1;
    AddEvent(L"userpreferences.save.onclick", &UserPreferenceLogic::OnSave);
    AddEvent(L"userpreferences.validate.onclick", &UserPreferenceLogic::OnValidate);
    AddEvent(L"userpreferences.usermode.get", &UserPreferenceLogic::OnGetUserMode);
    AddEvent(L"userpreferences.usermode.set", &UserPreferenceLogic::OnSetUserMode);
    AddEvent(L"userpreferences.trayicon.get", &UserPreferenceLogic::OnGetUserMode);
    AddEvent(L"userpreferences.trayicon.set", &UserPreferenceLogic::OnSetUserMode);
    AddEvent(L"userpreferences.showdlg.get", &UserPreferenceLogic::OnGetShowDialog);
    AddEvent(L"userpreferences.showdlg.set", &UserPreferenceLogic::OnSetShowDialog);
    AddEvent(std::wstring(kAdvancedCredential) + L".get", &UserPreferenceLogic::OnGetCredential<kAdvanced>);
    AddEvent(std::wstring(kAdvancedCredential) + L".set", &UserPreferenceLogic::OnSetCredential<kAdvanced>);
    AddEvent(std::wstring(kAccountingCredential) + L".get",
             &UserPreferenceLogic::OnGetCredential<kAccounting>);
    AddEvent(std::wstring(kAccountingCredential) + L".set",
             &UserPreferenceLogic::OnSetCredential<kAccounting>);
    AddEvent(L"userpreferences.systeminfo.getostype", &UserPreferenceLogic::OnGetOsType);
    RegisterScreens({L"userpreferences"});
    return 1;
}

// Empties the table and unregisters the screen.
int UserPreferenceLogic::unInitLogicClass()
{
    UnregisterScreens();
    return 1;
}

// Hands the page the preferences from the file through its LoadFromXml.
int UserPreferenceLogic::OnShow(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    if (m_uiManager == nullptr)
        return 1;
    PluginFrame::Guarded(L"UserPreferenceLogic::OnShown", [&] {
        PreferencesFile::Load(record_);
        PluginFrame::CallScript(m_uiManager, L"LoadFromXml", PreferencesFile::Serialize(record_),
                                L"userpreferences");
    });
    return 1;
}

// The advanced log-in's check: by the scope when it names the advanced section, else only what
// was typed is checked.
const wchar_t* UserPreferenceLogic::ValidationFailure(const std::wstring& scope,
                                                      const PreferenceRecord::Login& advanced)
{
    const std::wstring s = plat::toLowerAscii(scope);
    const bool shortPassword = advanced.password.size() < 4;
    if (s == L"both" || s == L"advanced.section") {
        if (advanced.userId.empty())
            return kUserIdMessage;
        return shortPassword ? kPasswordMessage : nullptr;
    }
    if (!advanced.userId.empty())
        return shortPassword ? kPasswordMessage : nullptr;
    if (advanced.password.empty())
        return nullptr;
    return shortPassword ? kPasswordMessage : kUserIdMessage;
}

// "/show" while the main application, toner order, alert list or screen print entry is on.
std::wstring UserPreferenceLogic::TrayArguments(const PreferenceRecord& record)
{
    const bool any =
        record.trayWex || record.trayTonerOrder || record.trayAlertList || record.trayScreenPrint;
    return any ? L"/show" : L"/enable /il ";
}

// The system's release name, cut to the text buffer.
std::wstring UserPreferenceLogic::OsTypeText()
{
    std::wstring text = prettyName("/etc/os-release");
    if (text.empty())
        text = prettyName("/usr/lib/os-release");
    if (text.empty()) {
        utsname u{};
        if (::uname(&u) == 0)
            text = plat::fromUtf8(std::string(u.sysname) + " " + u.release);
    }
    return text.substr(0, kOsTextChars - 1);
}

// The page's preferences, validated; saved and the tray program restarted when they pass.
void UserPreferenceLogic::OnSave(std::wstring data, std::wstring& answer)
{
    const std::wstring scope = validationScope_;
    validationScope_.clear();
    PreferenceRecord typed = record_;
    if (!PreferencesFile::Parse(typed, data)) {
        plat::trace(
            L"UserPreferenceLogic::OnSave: the page's preferences are not well-formed; nothing saved");
        answer = L"ERROR";
        return;
    }
    record_ = typed;
    if (const wchar_t* failure = ValidationFailure(scope, record_.advanced)) {
        std::wstring message;
        ILocalize* localize = m_uiManager ? m_uiManager->GetLocalize() : nullptr;
        if (localize == nullptr || !localize->GetLocalizedString(failure, message) || message.empty())
            message = failure;
        if (m_uiManager != nullptr)
            m_uiManager->ShowMessageBox(message + kMessageSuffix, 0x30, nullptr);
        answer = L"ERROR";
        return;
    }
    answer = L"NOERROR";
    PreferencesFile::Save(record_);
    StartTrayProgram();
}

// Keeps the scope for the next save.
void UserPreferenceLogic::OnValidate(std::wstring data, std::wstring& answer)
{
    validationScope_ = data;
    answer.clear();
}

// The user mode.
void UserPreferenceLogic::OnGetUserMode(std::wstring, std::wstring& answer)
{
    PreferencesFile::Load(record_);
    answer = record_.userMode;
}

// A new user mode, saved.
void UserPreferenceLogic::OnSetUserMode(std::wstring data, std::wstring& answer)
{
    PreferencesFile::Load(record_);
    record_.userMode = data;
    PreferencesFile::Save(record_);
    answer.clear();
}

// "1" while the user-mode popup is on.
void UserPreferenceLogic::OnGetShowDialog(std::wstring, std::wstring& answer)
{
    PreferencesFile::Load(record_);
    answer = record_.showUserModePopup ? L"1" : L"0";
}

// The popup off only for "0", saved.
void UserPreferenceLogic::OnSetShowDialog(std::wstring data, std::wstring& answer)
{
    PreferencesFile::Load(record_);
    record_.showUserModePopup = data != L"0";
    PreferencesFile::Save(record_);
    answer.clear();
}

// The log-in with the password protected for the answer.
template <UserPreferenceLogic::LoginEvent L>
void UserPreferenceLogic::OnGetCredential(std::wstring, std::wstring& answer)
{
    PreferencesFile::Load(record_);
    const PreferenceRecord::Login& login = record_.*L.login;
    std::wstring password;
    if (login.inUse && !login.password.empty())
        password = plat::protectSecret(login.password, L.controlId).value_or(L"");
    answer = XmlText::MakeTag(L"userid", login.inUse ? login.userId : L"") +
             XmlText::MakeTag(L"password", password);
}

// The log-in from the data, saved.
template <UserPreferenceLogic::LoginEvent L>
void UserPreferenceLogic::OnSetCredential(std::wstring data, std::wstring& answer)
{
    PreferencesFile::Load(record_);
    PreferenceRecord::Login& login = record_.*L.login;
    login.inUse = true;
    std::wstring value;
    if (XmlText::GetTagValue(data, L"userid", value))
        login.userId = value;
    if (XmlText::GetTagValue(data, L"password", value)) {
        plat::wipeSecret(login.password);
        login.password = plat::unprotectSecret(value, L.controlId);
        plat::wipeSecret(value);
    }
    plat::wipeSecret(data);
    PreferencesFile::Save(record_);
    answer = L"true";
}

// The operating system's name.
void UserPreferenceLogic::OnGetOsType(std::wstring, std::wstring& answer)
{
    answer = OsTypeText();
}

// The tray program beside the running program, started by its file name only; the outcome is not
// reported.
void UserPreferenceLogic::StartTrayProgram()
{
    if (trayProgramName_.empty() || plat::safeFileName(trayProgramName_) != trayProgramName_) {
        plat::trace(L"UserPreferenceLogic: the tray program's name is not a plain file name");
        return;
    }
    std::vector<std::string> args;
    for (const std::wstring& a : plat::splitCommandLine(TrayArguments(record_)))
        args.push_back(plat::toUtf8(a));
    plat::Process tray;
    if (!tray.start(plat::programDir() / plat::toUtf8(trayProgramName_), args))
        plat::trace(L"UserPreferenceLogic: the tray program did not start");
}
