#include "uimanager/UIDialogHost.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "UIConfigMgr.h"
#include "UIManager.h"
#include "localization/Localize.h"
#include "uimanager/PageData.h"

// The event's answer; the reply buffer is wiped after it is copied, it may hold a secret.
int UIDialogHost::OnExternalEvent(const std::wstring& controlId, const std::wstring& event,
                                  const std::wstring& data, std::wstring& reply)
{
    std::vector<wchar_t> answer(PageData::kAnswerChars, 0);
    int r = ui_.onExternalEvent(controlId.c_str(), event.c_str(), data.c_str(), answer.data());
    reply.assign(answer.data(), wcsnlen(answer.data(), answer.size()));
    std::fill(answer.begin(), answer.end(), 0);
    return r;
}

// The text shown as it is.
int UIDialogHost::ShowMessageBox(const std::wstring& text, unsigned type, QWidget* owner)
{
    return ui_.ShowMessageBox(text, type, owner);
}

// The text's translation shown.
int UIDialogHost::ShowLocalizedMessageBox(const std::wstring& text, unsigned type, QWidget* owner)
{
    return ui_.ShowMessageBoxLocalised(text.c_str(), type, owner);
}

// The translation with its tags replaced shown.
int UIDialogHost::ShowMessageBoxWithTags(const std::wstring& text, const std::wstring& tags,
                                         const std::wstring& values, unsigned type, QWidget* owner)
{
    return ui_.ShowMessageBoxLocalisedWithTags(text.c_str(), tags.c_str(), values.c_str(), type, owner);
}

// The localization manager's translation.
bool UIDialogHost::GetLocalizedText(const std::wstring& text, std::wstring& out)
{
    return Localize::Instance()->GetLocalizedString(text, out, 1);
}

// The localization manager's translation with tags.
bool UIDialogHost::GetLocalizedTextWithTags(const std::wstring& text, const std::wstring& tags,
                                            const std::wstring& values, std::wstring& out)
{
    return Localize::Instance()->GetLocalizedStringWithTags(text, tags, values, out);
}

// Whether the language reads right to left.
bool UIDialogHost::IsRightToLeft()
{
    return Localize::Instance()->IsRightToLeft();
}

// The UI configuration's skin file.
std::wstring UIDialogHost::SkinFilePath()
{
    return UIConfigMgr::Instance()->LoadAppData();
}

// An OEM property; empty when there is none.
std::wstring UIDialogHost::OemProperty(const std::wstring& key)
{
    std::wstring value;
    ui_.GetOemProperty(key, value);
    return value;
}

// The selected device as the dialogs need it; not valid without a selection.
IDialogHost::SelectedDevice UIDialogHost::GetSelectedDevice()
{
    DeviceData d;
    SelectedDevice out;
    if (ui_.GetSelectedDevice(&d) != 1)
        return out;
    out.valid = true;
    out.isUsb = d.isusb != 0;
    out.ip = d.ipaddress;
    out.status = static_cast<int>(d.status);
    return out;
}

// The SNMP community.
std::wstring UIDialogHost::SnmpCommunityName()
{
    return ui_.GetSnmpCommunityName();
}

// The dialog's answer; its result text is copied out of a buffer of the usual size.
int UIDialogHost::ShowModalDlg(const std::wstring& dialogId, const std::wstring& data, std::wstring& result)
{
    std::vector<wchar_t> answer(PageData::kAnswerChars, 0);
    int r = ui_.showModalDlg(dialogId.c_str(), data.c_str(), answer.data());
    result.assign(answer.data(), wcsnlen(answer.data(), answer.size()));
    return r;
}

// Whether the language's texts run long.
bool UIDialogHost::IsLongTextLanguage()
{
    return Localize::Instance()->IsLongStringLanguage();
}

// The UI manager answers the credential store.
ICredentialHost* UIDialogHost::CredentialHost()
{
    return &ui_;
}

// The screen's logic class asked for its page, into a scratch buffer.
int UIDialogHost::InitializeScreen(const std::wstring& screenId)
{
    std::vector<wchar_t> page(PageData::kAnswerChars, 0);
    return ui_.initializeScreen(screenId.c_str(), page.data());
}
