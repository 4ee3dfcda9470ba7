// The logic of the preferences screen "userpreferences": the preferences for the page, single
// values and the two stored log-ins by event, the validated save, and the tray program's restart
// after it.
#pragma once

#include <string>

#include "PreferenceRecord.h"
#include "pluginframe/PluginLogicClass.h"

class UserPreferenceLogic : public PluginLogicClass<UserPreferenceLogic> {
public:
    // The validation messages.
    static constexpr const wchar_t* kUserIdMessage =
        L"Advanced Log-In User Id should be atleast 1 character long";
    static constexpr const wchar_t* kPasswordMessage =
        L"Advanced Log-In Password should be atleast 4 characters long";
    // The log-ins' control ids; a password they answer is protected bound to the id.
    static constexpr wchar_t kAdvancedCredential[] = L"userpreferences.advancedcredential";
    static constexpr wchar_t kAccountingCredential[] = L"userpreferences.accountingcredential";
    // What follows a validation message.
    static constexpr const wchar_t* kMessageSuffix = L" !         ";

    // Reads the tray program's name from the OEM description.
    UserPreferenceLogic();

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;

    // The validation failure of the advanced log-in under a scope; null when it passes.
    static const wchar_t* ValidationFailure(const std::wstring& scope,
                                            const PreferenceRecord::Login& advanced);
    // The tray program's arguments after a save: "/show" while one of its entries is on.
    static std::wstring TrayArguments(const PreferenceRecord& record);
    // The system's name: os-release's PRETTY_NAME, else the kernel's name and release.
    static std::wstring OsTypeText();

private:
    void OnSave(std::wstring data, std::wstring& answer);
    void OnValidate(std::wstring data, std::wstring& answer);
    void OnGetUserMode(std::wstring data, std::wstring& answer);
    void OnSetUserMode(std::wstring data, std::wstring& answer);
    void OnGetShowDialog(std::wstring data, std::wstring& answer);
    void OnSetShowDialog(std::wstring data, std::wstring& answer);
    // A stored log-in: which one, and its control id.
    struct LoginEvent {
        PreferenceRecord::Login PreferenceRecord::*login;
        const wchar_t* controlId;
    };
    static constexpr LoginEvent kAdvanced{&PreferenceRecord::advanced, kAdvancedCredential};
    static constexpr LoginEvent kAccounting{&PreferenceRecord::accounting, kAccountingCredential};
    // The log-in's user id and password, the password never in the clear (page script reads this
    // event too): protected under the control id, which the program's own log-in turns back.
    // Both empty while the log-in is not in use.
    template <LoginEvent L> void OnGetCredential(std::wstring data, std::wstring& answer);
    // The elements present (a password plain, or protected under the control id) replace the
    // stored values; the log-in is in use from then on. Saved; answers "true".
    template <LoginEvent L> void OnSetCredential(std::wstring data, std::wstring& answer);
    void OnGetOsType(std::wstring data, std::wstring& answer);

    // Starts the tray program with the arguments the record asks for.
    void StartTrayProgram();

    PreferenceRecord record_;
    std::wstring validationScope_;
    std::wstring trayProgramName_;
};
