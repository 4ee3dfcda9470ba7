#include "RADorSettingsLogic.h"

#include "FaxFiles.h"
#include "IConfig.h"
#include "RaDorTrace.h"
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "localization/ILocalize.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const wchar_t* const kScreen = L"pcfaxsettings";

// The capability document: the cache's file when the answer names one, else the answer itself.
std::wstring capabilityText(const std::wstring& answer)
{
    if (answer.empty() || answer.front() == L'<')
        return answer;
    std::ifstream in(fs::path(plat::toUtf8(answer)), std::ios::binary);
    if (!in)
        return std::wstring();
    std::stringstream s;
    s << in.rdbuf();
    return plat::fromUtf8(s.str());
}

} // namespace

// A class named for its traces, logging the ids of every event.
RADorSettingsLogic::RADorSettingsLogic() : PluginLogicClass(L"RADorSettingsLogic", true) {}

// The status request is over before the members it writes go.
RADorSettingsLogic::~RADorSettingsLogic()
{
    statusWorker_.Join();
}

// The event table, the settings, the managers, the screen and the page template.
int RADorSettingsLogic::initLogicClass(IUIManager* manager)
{
    m_uiManager = manager;
    AddEvent(L"pcfaxsettings.savelocation_button.onclick", &RADorSettingsLogic::OnSearchBtnClick);
    AddEvent(L"pcfaxsettings.default.onclick", &RADorSettingsLogic::OnDefaultBtnClick);
    AddEvent(L"pcfaxsettings.save.onclick", &RADorSettingsLogic::OnSaveBtnClick);
    AddEvent(L"pcfaxsettings.summary.get", &RADorSettingsLogic::OnGetSummary);
    AddEvent(L"pcfaxsettings.sm.activate", &RADorSettingsLogic::OnFaxActivate);
    AddEvent(L"pcfaxsettings.sm.deactivate_on_devicedelete",
             &RADorSettingsLogic::OnFaxDeActivateOnDeviceDelete);
    AddEvent(L"pcfaxsettings.format.change", &RADorSettingsLogic::OnChangeDefaultApplication);
    AddEvent(L"pcfaxsettings.actcred.set", &RADorSettingsLogic::OnActivationCredSet);
    AddEvent(L"pcfaxsettings.actcred.get", &RADorSettingsLogic::OnActivationCredGet);
    AddEvent(L"pcfaxsettings.actcred.setuniqueid", &RADorSettingsLogic::OnActivationCredSetUniqueId);
    AddEvent(L"pcfaxsettings.actcred.setinstanceid", &RADorSettingsLogic::OnActivationCredSetInstanceId);
    AddEvent(L"pcfaxsettings.status.get", &RADorSettingsLogic::OnFaxStatusGet);
    AddEvent(L"pcfaxsettings.status.refresh", &RADorSettingsLogic::OnFaxStatusRefresh);
    AddEvent(L"pcfaxsettings.appdetail.onclick", &RADorSettingsLogic::OnAppDetailsBtnClick);
    AddEvent(L"pcfaxsettings.applist.getsupportedapplist", &RADorSettingsLogic::GetSupportedAppList);
    config_ = manager != nullptr ? manager->GetConfig() : nullptr;
    settings_ = std::make_unique<RaDorConfig>(config_);
    localize_ = manager != nullptr ? manager->GetLocalize() : nullptr;
    if (manager != nullptr)
        RegisterScreens({kScreen});
    LoadUIScriptTemplate();
    return 1;
}

// The status request ended, the table emptied, the settings gone and the screen unregistered.
int RADorSettingsLogic::unInitLogicClass()
{
    statusWorker_.Join();
    UnregisterScreens();
    settings_.reset();
    m_uiManager = nullptr;
    return 1;
}

// The uninstall hook.
int RADorSettingsLogic::HandleSetupRequest(int flag, const wchar_t* text)
{
    return CleanUpUserData(flag, text != nullptr ? text : L"");
}

// The upgrade hook.
int RADorSettingsLogic::HandleProfileRequest(int flag, const wchar_t* text)
{
    return UpgradeUserData(flag, text != nullptr ? text : L"");
}

// "UIScripts/pcfaxsettngs.xml" under the user's data folder.
std::wstring RADorSettingsLogic::PageFilePath() const
{
    return FileUtil::GetAllUsersFolder() + L"/UIScripts/pcfaxsettngs.xml";
}

// The device's port for USB, else its host name when shown by it, else its address.
std::wstring RADorSettingsLogic::DeviceKey(const DeviceData& device)
{
    if (device.isusb != 0)
        return device.portname;
    return device.displayhostname != 0 ? device.hostname : device.ipaddress;
}

// Every screen id builds the same page: capability, settings, maps, confirmation, page file.
int RADorSettingsLogic::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    (void)szScreenId;
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::initialize");
    if (settings_ == nullptr || !FileUtil::CreateParentFolder(PageFilePath())) {
        trace.LogReturnValue(L"FALSE");
        return 0;
    }
    DeviceData device;
    if (m_uiManager != nullptr)
        m_uiManager->GetSelectedDevice(&device);
    capability_ = Fax2PCCapability();
    if (m_uiManager != nullptr) {
        bool renewed = false;
        capability_.document = capabilityText(m_uiManager->GetDeviceData(device, L"CAP", &renewed, false));
    }
    capability_.ParseCapability();
    settings_->Load();
    settings_->SetCurrentDevice(DeviceKey(device));
    if (capability_.multiForward)
        settings_->printFax_ = 0;
    settings_->Save();
    LoadTavActivationData();
    LoadActivationCredInfo();
    LoadFaxActivatedDeviceInfo();
    {
        std::lock_guard<std::mutex> l(statusLock_);
        statusValid_.store(true, std::memory_order_release);
    }
    startWorker_ = true;
    if (settings_->currentReceiving_ == 1)
        ConfirmReceiving(device);
    if (!WritePageFile()) {
        trace.LogReturnValue(L"FALSE");
        return 0;
    }
    const bool copied = PluginFrame::CopyPagePath(page, PageFilePath());
    trace.LogReturnValue(copied ? L"TRUE" : L"FALSE");
    return copied ? 1 : 0;
}

// Asks the main application once per device and run; a refusal ends the device's registration
// and its receiving. A device that does not answer, or another device answering at its address,
// is not asked, so its registration stays and nothing of it reaches the other device.
void RADorSettingsLogic::ConfirmReceiving(const DeviceData& device)
{
    const std::wstring key = DeviceKey(device);
    if (device.status == 5 || confirmed_.count(plat::toLowerAscii(key)) != 0)
        return;
    if (device.isusb == 0 && m_uiManager != nullptr &&
        m_uiManager->NotifyManager(L"GET_DEVICE_STATUS", L"") == 0)
        return;
    if (NotifyFaxSettingChange(settings_->printFax_ == 1 ? L"2" : L"1") != 0) {
        confirmed_.insert(plat::toLowerAscii(key));
        return;
    }
    if (device.isusb != 0)
        RevokeFaxForDevice(key);
    else
        DeleteFaxTaskForDevice(key);
    settings_->currentReceiving_ = 0;
    settings_->receivingDevices_.remove(plat::toLowerAscii(key));
    settings_->Save();
}

// "FAX_SETTING_CHANGE" with the value; 0 without a UI manager.
int RADorSettingsLogic::NotifyFaxSettingChange(const wchar_t* value)
{
    return m_uiManager != nullptr ? m_uiManager->NotifyManager(L"FAX_SETTING_CHANGE", value) : 0;
}

// The header and the page document, checked and written to the page file.
bool RADorSettingsLogic::WritePageFile()
{
    const std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                              L"<?xml-stylesheet href=\"pcfaxsettings.xslt\" type=\"text/xsl\"?>" +
                              getUIXml();
    auto parsed = plat::xml::parseMemory(plat::toUtf8(text));
    return parsed && xmlDocGetRootElement(parsed.doc.get()) != nullptr &&
           FaxFiles::WriteDocument(PageFilePath(), parsed.doc.get());
}

// A status request starts when the page is shown after a build.
int RADorSettingsLogic::OnShow(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    if (startWorker_)
        StartStatusWorker();
    startWorker_ = false;
    return 1;
}

// "Not Available" and not valid while the worker asks; false when one runs already.
bool RADorSettingsLogic::StartStatusWorker()
{
    if (statusWorker_.Running())
        return false;
    {
        std::lock_guard<std::mutex> l(statusLock_);
        statusText_ = L"Not Available";
        statusValid_.store(false, std::memory_order_release);
    }
    return statusWorker_.Start([this] { RunStatusWorker(); });
}

// The main application's status text of the selected device, then valid.
void RADorSettingsLogic::RunStatusWorker()
{
    wchar_t reply[100] = {};
    if (m_uiManager != nullptr)
        m_uiManager->NotifyManagerWithReply(L"GET_FAX_STATUS", L"", reply);
    reply[99] = 0;
    std::lock_guard<std::mutex> l(statusLock_);
    statusText_ = reply;
    statusValid_.store(true, std::memory_order_release);
}

// The finished status text ("Not available" when empty), nothing while a request runs.
void RADorSettingsLogic::OnFaxStatusGet(std::wstring data, std::wstring& answer)
{
    (void)data;
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnFaxStatusGet");
    if (!statusValid_.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> l(statusLock_);
    answer = statusText_.empty() ? L"Not available" : statusText_;
}

// A new status request unless one runs: "true", else nothing.
void RADorSettingsLogic::OnFaxStatusRefresh(std::wstring data, std::wstring& answer)
{
    (void)data;
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnFaxStatusRefresh");
    if (StartStatusWorker())
        answer = L"true";
}

// The translation of a text, the text itself without one.
std::wstring RADorSettingsLogic::Localized(const std::wstring& text) const
{
    std::wstring out = text;
    if (localize_ == nullptr || !localize_->GetLocalizedString(text, out) || out.empty())
        return text;
    return out;
}
