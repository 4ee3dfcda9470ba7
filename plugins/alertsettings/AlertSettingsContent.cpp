// The printer alert switches and the e-mail content dialog.
#include "AlertSettingsLogic.h"
#include "AlertXml.h"
#include "EmailAlertFormatter.h"
#include "common/FunctionTrace.h"
#include "common/XmlText.h"
#include "pluginframe/PluginModule.h"

namespace {

// A trace of the plug-in's logger.
FunctionTrace trace(const wchar_t* name)
{
    return FunctionTrace(PluginModule::Logger(), PluginModule::Component(), name);
}

const wchar_t* const kContentPath = L"alertsettings/emailalert/content";

} // namespace

// 2, 3 or 1 by the alert type and printing alerts, with 1 added for e-mail alerts.
void AlertSettingsLogic::OnHowOftenGet(std::wstring, std::wstring& answer)
{
    FunctionTrace t = trace(L"AlertSettingsLogic::OnHowOftenGet");
    const AlertSettingsRecord& r = *record_;
    int value = 0;
    if (r.howOften == L"2")
        value = 2;
    else if (r.howOften == L"1")
        value = r.alertOnPrinting ? 3 : 1;
    if (r.emailAlertEnabled)
        value |= 1;
    answer = std::to_wstring(value);
    t.LogReturnValue(answer);
}

// The alert type; "0" switches every alert off and puts the choices aside, and another type with
// nothing chosen takes them back (warnings and errors when none were put aside).
void AlertSettingsLogic::OnHowOftenSet(std::wstring data, std::wstring& answer)
{
    FunctionTrace t = trace(L"AlertSettingsLogic::OnHowOftenSet");
    t.Log(L"param = '" + data + L"'.");
    AlertSettingsRecord& r = *record_;
    r.howOften = data;
    const bool chosen = r.alertOnPrinting || r.alertOnWarning || r.alertOnError;
    if (data == L"0") {
        if (chosen || r.emailAlertEnabled)
            r.choicesPutAside = AlertSettingsRecord::PutAside{r.alertOnPrinting, r.alertOnWarning,
                                                              r.alertOnError, r.emailAlertEnabled};
        r.alertOnPrinting = r.alertOnWarning = r.alertOnError = r.emailAlertEnabled = false;
    } else if (!chosen) {
        AlertSettingsRecord::PutAside back = r.choicesPutAside.value_or(
            AlertSettingsRecord::PutAside{false, false, false, r.emailAlertEnabled});
        if (!back.printing && !back.warning && !back.error)
            back.warning = back.error = true;
        r.alertOnPrinting = back.printing;
        r.alertOnWarning = back.warning;
        r.alertOnError = back.error;
        r.emailAlertEnabled = back.email;
        r.choicesPutAside.reset();
    }
    answer.clear();
}

// 7 with printing alerts, else 1 plus 4 for errors and 2 for warnings.
void AlertSettingsLogic::OnWhenGet(std::wstring, std::wstring& answer)
{
    FunctionTrace t = trace(L"AlertSettingsLogic::OnWhenGet");
    const AlertSettingsRecord& r = *record_;
    const int value = r.alertOnPrinting ? 7 : 1 + (r.alertOnError ? 4 : 0) + (r.alertOnWarning ? 2 : 0);
    answer = std::to_wstring(value);
    t.LogReturnValue(answer);
}

// The content dialog with the page file's content section; its answer stored.
void AlertSettingsLogic::OnEditEmailContentClick(std::wstring, std::wstring& answer)
{
    MsXmlWrapper page(settingsPagePath_, true);
    xmlNode* content = AlertXml::Select(page, kContentPath);
    if (content == nullptr || m_uiManager == nullptr)
        return;
    const std::wstring data = L"<content>" + AlertXml::ChildrenXml(content) + L"</content>";
    std::vector<wchar_t> result(PluginFrame::kAnswerChars, 0);
    if (m_uiManager->showModalDlg(L"EMAIL_ALERT_EDIT_DLG", data.c_str(), result.data()) == 0)
        return;
    const std::wstring text(result.data());
    AlertSettingsRecord& r = *record_;
    XmlText::GetTagValue(text, L"title", r.emailTitle);
    XmlText::GetTagValue(text, L"introduction", r.emailIntroduction);
    XmlText::GetTagValue(text, L"conclusion", r.emailConclusion);
    std::wstring flag;
    r.includeHostName = XmlText::GetTagValue(text, L"hostname", flag) && flag == L"1";
    flag.clear();
    r.includeIpAddress = XmlText::GetTagValue(text, L"ipaddr", flag) && flag == L"1";
    flag.clear();
    r.includeUserName = XmlText::GetTagValue(text, L"username", flag) && flag == L"1";
    StoreEmailContent();
    answer = L"TRUE";
}

// The content section text, into pendingEmailContent and the page file.
void AlertSettingsLogic::StoreEmailContent()
{
    const AlertSettingsRecord& r = *record_;
    auto flag = [](bool on) { return on ? L"1" : L"0"; };
    const std::wstring text = L"<title>" + EscapeXmlText(r.emailTitle) + L"</title><introduction>" +
                              EscapeXmlText(r.emailIntroduction) + L"</introduction><conclusion>" +
                              EscapeXmlText(r.emailConclusion) + L"</conclusion><hostname>" +
                              flag(r.includeHostName) + L"</hostname><ipaddr>" + flag(r.includeIpAddress) +
                              L"</ipaddr><username>" + flag(r.includeUserName) + L"</username>";
    record_->pendingEmailContent = text;
    MsXmlWrapper page(settingsPagePath_, true);
    if (xmlNode* content = AlertXml::Select(page, kContentPath)) {
        AlertXml::ReplaceElementContent(content, text);
        page.Save(settingsPagePath_);
    }
}

// The dialog's content, kept for the save.
void AlertSettingsLogic::OnSetEmailContent(std::wstring data, std::wstring& answer)
{
    record_->pendingEmailContent = data;
    answer.clear();
}

// The title, or the introduction (with the sender block) or conclusion translated.
void AlertSettingsLogic::OnGetEmailContent(std::wstring data, std::wstring& answer)
{
    MsXmlWrapper page(settingsPagePath_, true);
    xmlNode* content = AlertXml::Select(page, kContentPath);
    if (content == nullptr)
        return;
    const std::wstring section = AlertXml::ChildrenXml(content);
    auto value = [&](const wchar_t* name) {
        std::wstring v;
        if (!XmlText::GetTagValue(record_->pendingEmailContent, name, v))
            XmlText::GetTagValue(section, name, v);
        return v;
    };
    if (data == L"title") {
        answer = value(L"title");
    } else if (data == L"introduction") {
        answer = Localized(value(L"introduction"));
        const bool host = value(L"hostname") == L"1";
        const bool user = value(L"username") == L"1";
        if (host || user)
            answer += L"\n\n[" + Localized(L"Email Sender Info") + L"]\n";
        if (host)
            answer += Localized(L"Computer Name") + L" : " + LocalHostName();
        if (user)
            answer += (host ? L"\n" : L"") + Localized(L"User Name") + L" : " + LocalUserName();
    } else if (data == L"conclusion") {
        answer = Localized(value(L"conclusion"));
    }
}
