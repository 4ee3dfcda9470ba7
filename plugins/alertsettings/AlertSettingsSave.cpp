// The save and load path of the alert settings: the page's save, the settings file, the timer
// file and the exchange with the alert configuration library.
#include "AlertConfigCall.h"
#include "AlertHistoryView.h"
#include "AlertSettingsLogic.h"
#include "AlertSettingsXml.h"
#include "AlertXml.h"
#include "common/FileUtil.h"
#include "common/FunctionTrace.h"
#include "common/XmlText.h"
#include "plat/folders.h"
#include "plat/path.h"
#include "plat/secret.h"
#include "pluginframe/PluginModule.h"

namespace {

const wchar_t* const kDeclaration = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// A trace of the plug-in's logger.
FunctionTrace trace(const wchar_t* name)
{
    return FunctionTrace(PluginModule::Logger(), PluginModule::Component(), name);
}

// The switches a refused change puts back.
struct Switches {
    std::wstring howOften;
    bool printing, warning, error, email;
};

} // namespace

// The file's values and the library's switches; defaults (and a new file) without a file.
void AlertSettingsLogic::LoadFromConfig()
{
    FunctionTrace t = trace(L"AlertSettingsLogic::LoadFromConfig");
    MsXmlWrapper doc(configFilePath_, true);
    if (!configFilePath_.empty() && doc.IsLoaded()) {
        t.Log(L"Alert setting config file found.");
        record_->ReadFromXml(AlertXml::DocumentXml(doc));
        ReadAlertSetting();
        if (xmlNode* smtp = AlertXml::Select(doc, L"/alertsettings/smtp"))
            record_->ReadSmtpCredentials(AlertXml::NodeXml(smtp));
        return;
    }
    t.Log(L"Alert setting config file not found. Default config will be created.");
    record_->SetDefaults();
    ReadAlertSetting();
    SetSelectedDevice();
    MsXmlWrapper fresh(std::wstring(kDeclaration) + BuildAlertSettingsXml(*record_, true, L""), false);
    if (!configFilePath_.empty() && fresh.IsLoaded() && FileUtil::CreateParentFolder(configFilePath_))
        fresh.Save(configFilePath_);
}

// The file's document with the credentials block last. A password that cannot be kept protected
// is never written as nothing: the file stays as it was.
bool AlertSettingsLogic::SaveToConfig()
{
    FunctionTrace t = trace(L"AlertSettingsLogic::SaveToConfig");
    std::optional<std::wstring> stored = record_->StoredPassword();
    if (!stored) {
        t.Log(L"Alert setting config file not saved: the password cannot be kept protected.");
        return false;
    }
    SetSelectedDevice();
    const std::wstring text = std::wstring(kDeclaration) + BuildAlertSettingsXml(*record_, true, *stored);
    const std::wstring block = record_->BuildSmtpBlock(*stored);
    plat::wipeSecret(*stored);
    MsXmlWrapper doc(text, false);
    if (!doc.IsLoaded() || configFilePath_.empty()) {
        t.Log(L"Alert setting config file not saved.");
        return false;
    }
    if (xmlNode* root = AlertXml::Select(doc, L"/alertsettings"))
        AlertXml::ReplaceElementContent(root, AlertXml::ChildrenXml(root) + block);
    if (FileUtil::CreateParentFolder(configFilePath_) && doc.Save(configFilePath_)) {
        t.Log(L"Alert setting config file saved.");
        return true;
    }
    t.Log(L"Alert setting config file not saved.");
    return false;
}

// A password is kept only protected, under this user's key in the configuration folder, which a
// folder on FAT or exFAT (no private files) cannot hold.
bool AlertSettingsLogic::PasswordCanBeKept()
{
    std::optional<std::wstring> stored = record_->StoredPassword();
    if (stored) {
        plat::wipeSecret(*stored);
        return true;
    }
    Message(Localized(L"The SMTP password cannot be saved: the configuration folder cannot keep a private "
                      L"file (a FAT or exFAT drive?). No setting was changed.") +
                L"\n" + plat::toWide(plat::userConfigDir()),
            48);
    return false;
}

// The four switches from the library. The library keeps no alert type (it stores 0), so the
// file's howOften stays.
bool AlertSettingsLogic::ReadAlertSetting()
{
    AlertConfigCall call;
    auto setting = call.Create<IQVRAlertSetting_CALDER>();
    if (!setting)
        return false;
    _QVR_ALERT_SETTING s;
    _QVR_ALERT_SETTING_STATUS status;
    if (FAILED(setting->GetSetting(&s, &status))) {
        record_->howOften = L"0";
        record_->alertOnWarning = record_->alertOnError = record_->alertOnPrinting = false;
        record_->emailAlertEnabled = false;
        return false;
    }
    record_->alertOnWarning = s.onWarning_ != 0;
    record_->alertOnError = s.onError_ != 0;
    record_->alertOnPrinting = s.onPrinting_ != 0;
    record_->emailAlertEnabled = s.emailEnabled_ != 0;
    return true;
}

// SetSetting with every group taken from the record.
bool AlertSettingsLogic::ApplyAlertSetting(_QVR_ALERT_SETTING& setting)
{
    AlertConfigCall call;
    auto object = call.Create<IQVRAlertSetting_CALDER>();
    return object && SUCCEEDED(object->SetSetting(&setting, 7));
}

// The library's record of the switches and polling values.
_QVR_ALERT_SETTING AlertSettingsLogic::SettingFor(const AlertSettingsRecord& r)
{
    _QVR_ALERT_SETTING s;
    s.alertType_ = WideToInt(r.howOften);
    s.onPrinting_ = r.alertOnPrinting ? 1 : 0;
    s.onWarning_ = r.alertOnWarning ? 1 : 0;
    s.onError_ = r.alertOnError ? 1 : 0;
    s.emailEnabled_ = r.emailAlertEnabled ? 1 : 0;
    s.warningEmail_ = 0;
    s.errorEmail_ = 0;
    s.ulPollingcount_ = 10;
    s.ulLatencyTime_ = static_cast<ULONG>(r.printerInterval) * 20000u;
    s.ulPollingInterval_ = 5000;
    return s;
}

// The record's two intervals in milliseconds.
bool AlertSettingsLogic::WriteAlertTimerInfo(AlertTimerInfo::Previous* before)
{
    const long long deviceMs = static_cast<long long>(record_->printerInterval) * 60000;
    const long long emailMs = static_cast<long long>(record_->emailIntervalMinutes) * 60000;
    return AlertTimerInfo::Write(TimerFilePath(), std::to_wstring(deviceMs), std::to_wstring(emailMs),
                                 before);
}

// The page's settings checked, applied to the library, then saved; "FALSE" when saved, "ENABLE"
// when the change did not take effect. Nothing is written before the e-mail check passes, and a
// refused change leaves the timer file's intervals as they were.
void AlertSettingsLogic::OnSaveBtnClick(std::wstring data, std::wstring& answer)
{
    FunctionTrace t = trace(L"AlertSettingsLogic::OnSaveBtnClick");
    t.Log(L"param = '" + WithoutPasswords(data) + L"'");
    AlertSettingsRecord& r = *record_;
    const bool logEnabled = r.alertLogEnabled;
    const std::wstring logSize = r.alertLogFileSize;
    const std::wstring logDelete = r.alertLogDeleteMethod;
    const Switches kept{r.howOften, r.alertOnPrinting, r.alertOnWarning, r.alertOnError, r.emailAlertEnabled};
    // The switches as before the click; the other values stay as submitted.
    const auto putBack = [&] {
        r.howOften = kept.howOften;
        r.alertOnPrinting = kept.printing;
        r.alertOnWarning = kept.warning;
        r.alertOnError = kept.error;
        r.emailAlertEnabled = kept.email;
    };
    if (!r.pendingEmailContent.empty()) {
        MsXmlWrapper doc(data, false);
        if (xmlNode* content = AlertXml::Select(doc, L"alertsettings/emailalert/content")) {
            AlertXml::ReplaceElementContent(content, r.pendingEmailContent);
            data = AlertXml::DocumentXml(doc);
        }
    }
    r.ReadFromXml(data);
    plat::wipeSecret(data);
    r.alertLogEnabled = logEnabled;
    r.alertLogFileSize = logSize;
    r.alertLogDeleteMethod = logDelete;
    r.selectedTab = L"printer";

    _QVR_ALERT_SETTING s = SettingFor(r);

    // Printer alerts on with no alert chosen would save alerts that never show.
    if (r.howOften != L"0" && !r.alertOnPrinting && !r.alertOnWarning && !r.alertOnError) {
        putBack();
        Message(Localized(L"No printer alert is chosen: choose Alert while printing, Warning or Error.") +
                    L"\t",
                48);
        t.Log(L"result = FALSE");
        answer = L"ENABLE";
        return;
    }
    if (!CheckEmailAlertAuth()) {
        r.emailAlertEnabled = false;
        t.Log(L"result = FALSE");
        answer = L"ENABLE";
        return;
    }
    if (!PasswordCanBeKept()) {
        t.Log(L"result = FALSE");
        answer = L"ENABLE";
        return;
    }
    AlertTimerInfo::Previous before;
    const bool timerWritten = WriteAlertTimerInfo(&before);
    if (!ApplyAlertSetting(s)) {
        t.Log(L"Unable to change the settings.");
        if (timerWritten)
            AlertTimerInfo::Restore(TimerFilePath(), before);
        putBack();
        Message(Localized(L"Unable to change the alert settings !") + L"\t", 48);
        t.Log(L"result = FALSE");
        answer = L"ENABLE";
        return;
    }
    const bool saved = SaveToConfig();
    t.Log(L"result = FALSE");
    answer = L"FALSE";
    if (!r.alertOnWarning && !r.alertOnError)
        ClearAlertListStates(GetAlertListPath());
    if (!saved)
        Message(Localized(L"The alert settings took effect but could not be saved: they are lost when the "
                          L"program ends.") +
                    L"\n" + configFilePath_,
                48);
    else if (m_uiManager != nullptr)
        m_uiManager->ShowMessageBoxLocalised(L"Changed settings are saved successfully", 64, nullptr);
}

// The SMTP log-in of the log-in dialog, saved.
void AlertSettingsLogic::OnSmtpSet(std::wstring data, std::wstring& answer)
{
    std::wstring value;
    if (XmlText::GetTagValue(data, L"userid", value))
        record_->smtpUserId = value;
    if (XmlText::GetTagValue(data, L"password", value)) {
        plat::wipeSecret(record_->smtpPassword);
        record_->smtpPassword = value;
        plat::wipeSecret(value);
    }
    plat::wipeSecret(data);
    if (PasswordCanBeKept() && !SaveToConfig())
        Message(Localized(L"The SMTP log-in could not be saved.") + L"\n" + configFilePath_, 48);
    answer.clear();
}

// The library rebuilds its tasks for the device list.
void AlertSettingsLogic::OnChangePrinterList(std::wstring data, std::wstring& answer)
{
    FunctionTrace t = trace(L"AlertSettingsLogic::OnChangePrinterList");
    t.Log(L"param = '" + data + L"'");
    AlertConfigCall call;
    if (auto setting = call.Create<IQVRAlertSetting_CALDER>())
        setting->DoSync();
    answer.clear();
}
