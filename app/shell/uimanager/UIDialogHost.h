// What the dialogs of the controls library ask of the UI manager: page events, message boxes,
// translations, the skin, OEM properties, the selected device, modal dialogs and the credential
// store's host.
#pragma once

#include "controls/IDialogHost.h"

class UIManager;

class UIDialogHost : public IDialogHost {
public:
    explicit UIDialogHost(UIManager& ui) : ui_(ui) {}

    int OnExternalEvent(const std::wstring& controlId, const std::wstring& event, const std::wstring& data,
                        std::wstring& reply) override;
    int ShowMessageBox(const std::wstring& text, unsigned type, QWidget* owner) override;
    int ShowLocalizedMessageBox(const std::wstring& text, unsigned type, QWidget* owner) override;
    int ShowMessageBoxWithTags(const std::wstring& text, const std::wstring& tags, const std::wstring& values,
                               unsigned type, QWidget* owner) override;
    bool GetLocalizedText(const std::wstring& text, std::wstring& out) override;
    bool GetLocalizedTextWithTags(const std::wstring& text, const std::wstring& tags,
                                  const std::wstring& values, std::wstring& out) override;
    bool IsRightToLeft() override;
    std::wstring SkinFilePath() override;
    std::wstring OemProperty(const std::wstring& key) override;
    SelectedDevice GetSelectedDevice() override;
    std::wstring SnmpCommunityName() override;
    int ShowModalDlg(const std::wstring& dialogId, const std::wstring& data, std::wstring& result) override;
    bool IsLongTextLanguage() override;
    ICredentialHost* CredentialHost() override;
    int InitializeScreen(const std::wstring& screenId) override;

private:
    UIManager& ui_;
};
