#include "AlertSettingsLogic.h"

#include <regex>

#include "AlertConfigCall.h"
#include "AlertSettingsXml.h"
#include "AlertXml.h"
#include "IConfig.h"
#include "OEMFramework/COEMManager.h"
#include "common/FileUtil.h"
#include "common/FunctionTrace.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "localization/ILocalize.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "pluginframe/PluginModule.h"

namespace {

const wchar_t* const kDeclaration = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// The folders of a "|"-separated list, empty ones left out.
std::vector<std::wstring> folderList(const std::wstring& list)
{
    std::vector<std::wstring> out;
    std::wstring current;
    for (wchar_t c : list + L"|") {
        if (c != L'|') {
            current += c;
            continue;
        }
        if (!current.empty())
            out.push_back(current);
        current.clear();
    }
    return out;
}

// A trace of the plug-in's logger.
FunctionTrace trace(const wchar_t* name)
{
    return FunctionTrace(PluginModule::Logger(), PluginModule::Component(), name);
}

} // namespace

AlertSettingsLogic::AlertSettingsLogic() : PluginLogicClass(L"AlertSettingsLogic") {}

AlertSettingsLogic::~AlertSettingsLogic() = default;

// The table, the record with the template and the settings file's name, the two screens.
int AlertSettingsLogic::initLogicClass(IUIManager* manager)
{
    if (!AttachManager(manager))
        return 1;
    BuildEventTable();
    uiConfig_ = manager->GetConfig();
    localize_ = manager->GetLocalize();
    record_ = std::make_unique<AlertSettingsRecord>();
    record_->uiManager = manager;
    std::wstring value;
    if (uiConfig_ != nullptr && uiConfig_->GetConfigData(L"UIScripts", L"alertsettings", value) == 0 &&
        !value.empty()) {
        MsXmlWrapper doc(value, false);
        if (doc.IsLoaded())
            record_->templateXml =
                plat::fromUtf8(plat::xml::textOf(xmlDocGetRootElement(doc.GetDocument().get())));
    }
    value.clear();
    std::wstring file;
    if (uiConfig_ != nullptr && uiConfig_->GetConfigData(L"UI", L"alertsettings", value) == 0 &&
        !value.empty() && XmlText::GetTagValue(value, L"configfile", file) && !file.empty())
        configFilePath_ = FileUtil::GetAllUsersFolder() + L"/AlertSetting/" + file;
    RegisterScreens({L"alertsettings", L"alertlogsettings"});
    return 1;
}

// The table emptied, the screens unregistered, the record gone.
int AlertSettingsLogic::unInitLogicClass()
{
    UnregisterScreens();
    record_.reset();
    return 1;
}

// The 21 keys.
void AlertSettingsLogic::BuildEventTable()
{
    AddEvent(L"alertsettings.save.onclick", &AlertSettingsLogic::OnSaveBtnClick);
    AddEvent(L"alertsettings.howoften.get", &AlertSettingsLogic::OnHowOftenGet);
    AddEvent(L"alertsettings.howoften.set", &AlertSettingsLogic::OnHowOftenSet);
    AddEvent(L"alertsettings.when.get", &AlertSettingsLogic::OnWhenGet);
    AddEvent(L"alertsettings.editemailcontent.onclick", &AlertSettingsLogic::OnEditEmailContentClick);
    AddEvent(L"alertsettings.editemailcontent.setcontent", &AlertSettingsLogic::OnSetEmailContent);
    AddEvent(L"alertsettings.editemailcontent.getcontent", &AlertSettingsLogic::OnGetEmailContent);
    AddEvent(L"alertsettings.testemail.onclick", &AlertSettingsLogic::OnTestEmailClick);
    AddEvent(L"alertsettings.smtp.set", &AlertSettingsLogic::OnSmtpSet);
    AddEvent(L"alertsettings.history.changefilter", &AlertSettingsLogic::OnHistoryTypeChange);
    AddEvent(L"alertsettings.history.changedevicefilter", &AlertSettingsLogic::OnHistoryDeviceChange);
    AddEvent(L"alertsettings.history.refresh", &AlertSettingsLogic::OnHistoryRefresh);
    AddEvent(L"alertsettings.deleteall.onclick", &AlertSettingsLogic::OnDeleteAllClick);
    AddEvent(L"alertsettings.summary.get", &AlertSettingsLogic::OnGetSummary);
    AddEvent(L"alertsettings.logpref.onclick", &AlertSettingsLogic::OnLogPrefClick);
    AddEvent(L"alertlogsettings.logpref.save", &AlertSettingsLogic::OnLogPrefSave);
    AddEvent(L"alertlogsettings.clearlog.onclick", &AlertSettingsLogic::OnDeleteAllClick);
    AddEvent(L"alertlogsettings.printerlist.onchange", &AlertSettingsLogic::OnChangePrinterList);
    AddEvent(L"alertsettings.setheader.header", &AlertSettingsLogic::OnSetHeader);
    AddEvent(L"alertsettings.excelexport.export", &AlertSettingsLogic::OnExcelexport_getPath);
    AddEvent(L"alertsettings.excelexport.writetocsv", &AlertSettingsLogic::OnWriteToCsv);
}

// The settings page or the log settings page written, and its path.
int AlertSettingsLogic::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    FunctionTrace t = trace(L"AlertSettingsLogic::initialize");
    const std::wstring id = szScreenId != nullptr ? szScreenId : L"";
    if (record_ && StringUtil::CompareNoCase(id, L"alertsettings") == 0) {
        record_->historyTypeFilter = L"All";
        record_->historyDeviceFilter = L"All";
        record_->selectedTab = L"printer";
        LoadFromConfig();
        settingsPagePath_ = FileUtil::GetAllUsersFolder() + L"/UIScripts/alertsettings.xml";
        if (GetUIXml() && PluginFrame::CopyPagePath(page, settingsPagePath_)) {
            t.Log(L"return = TRUE");
            return 1;
        }
    } else if (record_ && StringUtil::CompareNoCase(id, L"alertlogsettings") == 0) {
        logPagePath_ = FileUtil::GetAllUsersFolder() + L"/UIScripts/alertlogsettings.xml";
        MsXmlWrapper doc(LogSettingsPageText(), false);
        if (doc.IsLoaded() && FileUtil::CreateParentFolder(logPagePath_) && doc.Save(logPagePath_) &&
            PluginFrame::CopyPagePath(page, logPagePath_)) {
            t.Log(L"return = TRUE");
            return 1;
        }
    }
    t.Log(L"return = FALSE");
    return 0;
}

// The page document, with the passwords left out of the log and the file.
bool AlertSettingsLogic::GetUIXml()
{
    FunctionTrace t = trace(L"AlertSettingsLogic::GetUIXml");
    SetSelectedDevice();
    const std::wstring text = std::wstring(kDeclaration) +
                              L"<?xml-stylesheet href=\"alertsettings.xslt\" type=\"text/xsl\"?>" +
                              BuildAlertSettingsXml(*record_, false);
    const std::wstring shown = WithoutPasswords(text);
    t.Log(L"strConfigXml = '" + shown + L"'");
    MsXmlWrapper doc(shown, false);
    if (doc.IsLoaded() && FileUtil::CreateParentFolder(settingsPagePath_) && doc.Save(settingsPagePath_)) {
        t.Log(L"return value = TRUE");
        return true;
    }
    t.Log(L"return value = FALSE");
    return false;
}

// The device, its history file's dates and the log preferences.
std::wstring AlertSettingsLogic::LogSettingsPageText()
{
    std::wstring model = L"No device selected";
    std::wstring size = L"Not Available", created = size, accessed = size, modified = size;
    DeviceData selected;
    if (m_uiManager != nullptr && m_uiManager->GetSelectedDevice(&selected) == 1) {
        COEMManager oem;
        oem.Initialize();
        const std::wstring name = selected.manufacturer.empty()
                                      ? selected.modelname
                                      : selected.manufacturer + L" " + selected.modelname;
        oem.GetFullModelName(name, model);
        oem.UnInitialize();
        AlertConfigCall call;
        if (auto history = call.Create<IAlertHistoryLog_CALDER>(CLSCTX_INPROC_SERVER)) {
            BSTR s, c, a, m;
            if (SUCCEEDED(history->GetFileInfo(&s, &c, &a, &m))) {
                size = s.str();
                created = c.str();
                accessed = a.str();
                modified = m.str();
            }
        }
    }
    auto attr = [](const std::wstring& v) { return L"\"" + XmlText::EscapeAttribute(v) + L"\""; };
    return std::wstring(kDeclaration) +
           L"<?xml-stylesheet href=\"alertlogsettings.xslt\" type=\"text/xsl\"?>" +
           L"<alertlogsetting><device model=" + attr(model) + L" ip=\"\" port=\"\"/><logfile size=" +
           attr(size) + L" created=" + attr(created) + L" accessed=" + attr(accessed) + L" modified=" +
           attr(modified) + L"/><enabled>" + (record_->alertLogEnabled ? L"1" : L"0") +
           L"</enabled><filesize>" + XmlText::Escape(record_->alertLogFileSize) +
           L"</filesize><deletemethod>" + XmlText::Escape(record_->alertLogDeleteMethod) +
           L"</deletemethod></alertlogsetting>";
}

// The page gets the document through LoadFromXml; the password stays here (a page that sends
// none back keeps it).
int AlertSettingsLogic::OnShow(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    if (m_uiManager == nullptr || !record_)
        return 1;
    PluginFrame::Guarded(L"AlertSettingsLogic::OnShow", [&] {
        SetSelectedDevice();
        VARIANT arg;
        arg.vt = VT_BSTR;
        arg.bstrVal = ::SysAllocString(WithoutPasswords(BuildAlertSettingsXml(*record_, false)).c_str());
        DISPPARAMS params{&arg, nullptr, 1, 0};
        VARIANT answer;
        ::VariantInit(&answer);
        m_uiManager->callJavaScript(L"LoadFromXml", &params, &answer, L"main");
        ::VariantClear(&answer);
        ::VariantClear(&arg);
    });
    return 1;
}

// The selected device and copies of the listed ones.
void AlertSettingsLogic::SetSelectedDevice()
{
    FunctionTrace t = trace(L"AlertSettingsLogic::SetSelectedDevice");
    if (m_uiManager == nullptr || !record_)
        return;
    DeviceData selected;
    if (m_uiManager->GetSelectedDevice(&selected) != 1)
        selected.uniqueid = 0;
    record_->selectedDevice = selected;
    std::list<DeviceData*> devices;
    m_uiManager->GetAllDevices(devices);
    record_->deviceList.clear();
    for (const DeviceData* d : devices)
        if (d != nullptr)
            record_->deviceList.push_back(*d);
}

int AlertSettingsLogic::HandleSetupRequest(int flag, const wchar_t* text)
{
    return CleanUpUserData(flag, text != nullptr ? text : L"");
}

int AlertSettingsLogic::HandleProfileRequest(int flag, const wchar_t* text)
{
    return UpgradeUserData(flag, text != nullptr ? text : L"");
}

// Each listed user's tasks and alert settings removed.
int AlertSettingsLogic::CleanUpUserData(int flag, const std::wstring& userFolders)
{
    if (flag != 0)
        return 1;
    AlertConfigCall call;
    auto setting = call.Create<IQVRAlertSetting_CALDER>();
    if (!setting)
        return 1;
    setting->DoSync();
    for (const std::wstring& folder : folderList(userFolders)) {
        if (FAILED(setting->OnUninstall(BSTR(folder))))
            continue;
        FileUtil::DeleteFiles(folder + L"/AlertSetting/alertsettings.xml", false);
        FileUtil::DeleteFiles(folder + L"/AlertSetting", false);
    }
    return 1;
}

// The set-up of an upgrade (flag 1) clears each user's tasks; after the upgrade (flag 0) they are
// synchronised again.
int AlertSettingsLogic::UpgradeUserData(int flag, const std::wstring& userFolders)
{
    AlertConfigCall call;
    auto setting = call.Create<IQVRAlertSetting_CALDER>();
    if (!setting)
        return 1;
    if (flag != 0)
        setting->DoSync();
    for (const std::wstring& folder : folderList(userFolders))
        setting->OnInstallUpgrade(BSTR(folder), flag != 0 ? 1 : 0);
    return 1;
}

// The translation, else the text.
std::wstring AlertSettingsLogic::Localized(const std::wstring& text) const
{
    std::wstring out;
    if (localize_ == nullptr || !localize_->GetLocalizedString(text, out) || out.empty())
        return text;
    return out;
}

// A box owned by the main window.
int AlertSettingsLogic::Message(const std::wstring& text, unsigned type)
{
    return m_uiManager != nullptr ? m_uiManager->ShowMessageBox(text, type, nullptr) : 0;
}

// The two password elements emptied.
std::wstring AlertSettingsLogic::WithoutPasswords(const std::wstring& text)
{
    static const std::wregex password(L"<password>[^<]*</password>");
    return std::regex_replace(text, password, L"<password></password>");
}

// The suite's AlertSetting/alerttimerinfo.xml.
std::wstring AlertSettingsLogic::TimerFilePath()
{
    return FileUtil::GetAllUsersFolder() + L"/AlertSetting/alerttimerinfo.xml";
}

// message "~" type.
std::wstring FormatMessageResult(const std::wstring& message, unsigned type)
{
    return message + L"~" + std::to_wstring(type);
}
