#include "tray/AlertSettingsMgr.h"

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "mail/SmtpSecret.h"
#include "plat/com.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace {

// The text at an XPath; false (and `out` kept) when the element is missing.
bool readText(const MsXmlWrapper& doc, const wchar_t* xpath, std::wstring& out)
{
    std::wstring text;
    if (doc.SelectText(xpath, text) != 0)
        return false;
    out = text;
    return true;
}

// A flag: on only for the text "1".
bool readFlag(const MsXmlWrapper& doc, const wchar_t* xpath)
{
    std::wstring text;
    return readText(doc, xpath, text) && text == L"1";
}

// A decimal number; 0 for a text that is not one.
long decimal(const std::wstring& text)
{
    try {
        std::size_t used = 0;
        long value = std::stol(text, &used, 10);
        return value;
    } catch (...) {
        return 0;
    }
}

} // namespace

// The record, made and loaded under the singleton's lock.
AlertSettingsMgr* AlertSettingsMgr::Instance()
{
    static AlertSettingsMgr* record = [] {
        auto* made = Singleton<AlertSettingsMgr>::Instance();
        made->Load();
        return made;
    }();
    return record;
}

// The path of the settings file and the defaults.
AlertSettingsMgr::AlertSettingsMgr()
    : settingsFile(FileUtil::GetAllUsersFolder() + L"/AlertSetting/alertsettings.xml")
{
    SetDefaults();
}

// The password leaves no copy in memory.
AlertSettingsMgr::~AlertSettingsMgr()
{
    plat::wipeSecret(smtpPassword);
}

// The defaults of the record.
void AlertSettingsMgr::SetDefaults()
{
    howOften = L"0";
    onPrinting = onErrorCanContinue = onError = false;
    emailIntervalMinutes = 180;
    emailEnabled = false;
    smtpServer.clear();
    email1.clear();
    email1Enabled = false;
    email2.clear();
    email2Enabled = false;
    smtpAuthRequired = false;
    smtpUserId = L"qvr";
    plat::wipeSecret(smtpPassword);
    smtpPassword.clear();
    alertLogEnabled = true;
    alertLogFileSize = L"100";
    alertLogDeleteMethod = L"0";
    emailTitle.clear();
    emailIntroduction.clear();
    emailConclusion.clear();
    includeHostName = includeIpAddress = includeUserName = true;
}

// The file, then the library, then the SMTP login; the defaults when the file does not load.
void AlertSettingsMgr::Load()
{
    MsXmlWrapper doc(settingsFile, true);
    if (!doc.IsLoaded()) {
        SetDefaults();
        return;
    }
    XmlDocumentPtr d = doc.GetDocument();
    ReadAlertSettings(plat::fromUtf8(plat::xml::serializeNode(plat::xml::rootElement(d.get()))));
    ApplyLibrarySettings();
    if (xmlNode* smtp = plat::xml::selectSingle(d.get(), "/alertsettings/smtp")) {
        std::string text = plat::xml::serializeNode(smtp);
        ReadSmtpCredentials(plat::fromUtf8(text));
        std::fill(text.begin(), text.end(), '\0');
    }
}

// Every element of the record but the SMTP login, in the record's order.
void AlertSettingsMgr::ReadAlertSettings(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return;
    readText(doc, L"/alertsettings/printeralert/howoften", howOften);
    onPrinting = readFlag(doc, L"/alertsettings/printeralert/when/printing");
    onErrorCanContinue = readFlag(doc, L"/alertsettings/printeralert/when/errorcancontinue");
    onError = readFlag(doc, L"/alertsettings/printeralert/when/onerror/enabled");
    std::wstring predefined;
    std::wstring custom;
    readText(doc, L"/alertsettings/emailalert/interval/predefined", predefined);
    readText(doc, L"/alertsettings/emailalert/interval/custom", custom);
    emailIntervalMinutes = IntervalMinutes(predefined, custom);
    emailEnabled = readFlag(doc, L"/alertsettings/emailalert/statussetup");
    readText(doc, L"/alertsettings/emailalert/smtpconfig/server", smtpServer);
    readText(doc, L"/alertsettings/emailalert/smtpconfig/email1/id", email1);
    email1Enabled = readFlag(doc, L"/alertsettings/emailalert/smtpconfig/email1/enabled");
    readText(doc, L"/alertsettings/emailalert/smtpconfig/email2/id", email2);
    email2Enabled = readFlag(doc, L"/alertsettings/emailalert/smtpconfig/email2/enabled");
    smtpAuthRequired = readFlag(doc, L"/alertsettings/emailalert/smtpconfig/smtpauthrequired");
    alertLogEnabled = readFlag(doc, L"/alertsettings/alertlogsetting/enabled");
    readText(doc, L"/alertsettings/alertlogsetting/filesize", alertLogFileSize);
    readText(doc, L"/alertsettings/alertlogsetting/deletemethod", alertLogDeleteMethod);
    readText(doc, L"/alertsettings/emailalert/content/title", emailTitle);
    readText(doc, L"/alertsettings/emailalert/content/introduction", emailIntroduction);
    readText(doc, L"/alertsettings/emailalert/content/conclusion", emailConclusion);
    includeHostName = readFlag(doc, L"/alertsettings/emailalert/content/hostname");
    includeIpAddress = readFlag(doc, L"/alertsettings/emailalert/content/ipaddr");
    includeUserName = readFlag(doc, L"/alertsettings/emailalert/content/username");
}

// 0..5 from the table, 6 the custom hours, anything else 180.
int AlertSettingsMgr::IntervalMinutes(const std::wstring& predefined, const std::wstring& custom)
{
    static const int kMinutes[] = {30, 60, 180, 360, 720, 1440};
    long index = decimal(predefined);
    if (index == 6)
        return static_cast<int>(decimal(custom) * 60);
    if (index >= 0 && index <= 5)
        return kMinutes[index];
    return 180;
}

// The library's settings are authoritative for when alerts and alert mails happen.
void AlertSettingsMgr::ApplyLibrarySettings()
{
    HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(joined) && joined != RPC_E_CHANGED_MODE)
        return;
    {
        ComPtr<IQVRAlertSetting_CALDER> library;
        HRESULT hr = CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_ALL,
                                      IQVRAlertSetting_CALDER::iid, library.putVoid());
        if (SUCCEEDED(hr) && library) {
            _QVR_ALERT_SETTING setting;
            _QVR_ALERT_SETTING_STATUS status;
            if (SUCCEEDED(library->GetSetting(&setting, &status))) {
                howOften = std::to_wstring(static_cast<long>(setting.alertType_));
                onPrinting = setting.onPrinting_ != 0;
                onErrorCanContinue = setting.onWarning_ != 0;
                onError = setting.onError_ != 0;
                emailEnabled = setting.emailEnabled_ != 0;
            } else {
                howOften = L"0";
                onPrinting = onErrorCanContinue = onError = emailEnabled = false;
            }
        }
    }
    if (SUCCEEDED(joined))
        CoUninitialize();
}

// The login of the "smtp" element; the password opened under the settings file's binding (a
// plain value written by an older version as it stands).
void AlertSettingsMgr::ReadSmtpCredentials(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return;
    readText(doc, L"/smtp/userid", smtpUserId);
    std::wstring stored;
    if (readText(doc, L"/smtp/password", stored)) {
        plat::wipeSecret(smtpPassword);
        smtpPassword = plat::unprotectSecret(stored, SmtpSecret::kPasswordBinding);
        plat::wipeSecret(stored);
    }
}
