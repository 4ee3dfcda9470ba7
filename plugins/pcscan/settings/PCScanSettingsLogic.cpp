#include "PCScanSettingsLogic.h"

#include "PCScanTrace.h"

#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "common/FunctionTrace.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"
#include "localization/ILocalize.h"
#include "pcscan/ScanActivationFiles.h"
#include "pcscan/ScanProfileMgr.h"
#include "pluginframe/PluginModule.h"

#include <plat/secret.h>
#include <plat/text.h>
#include <plat/xml.h>

#include <fstream>
#include <vector>

namespace {

// The pages of the three screens that need no build, by lower-cased screen name.
struct Screen {
    const wchar_t* name;
    const wchar_t* page;
};
constexpr Screen kPlainScreens[] = {
    {L"pcscansavelocation", L"/UIScripts/pcscansavelocation.htm"},
    {L"pcscanappcmdline", L"/UIScripts/addapplicationparam.htm"},
    {L"pcscansettings.basic.formatoption", L"/UIScripts/pcscanformatoptions.htm"},
};

const wchar_t* const kMainScreen = L"pcscansettings";

} // namespace

// The class with its page cache.
PCScanSettingsLogic::PCScanSettingsLogic(std::chrono::milliseconds bound, std::function<void()> pump)
    : PluginLogicClass(L"PCScanSettingsLogic"), pageCache_(bound, std::move(pump))
{
}

// The three plain pages at once; the main page from the cache, built when it is not ready.
int PCScanSettingsLogic::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::initialize");
    // No class lock while the cache waits: a build holding it may need this thread's event loop.
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        lastActivationResult_ = L"TRUE";
    }
    const std::wstring id = plat::toLowerAscii(std::wstring(szScreenId != nullptr ? szScreenId : L""));
    for (const Screen& s : kPlainScreens)
        if (id == s.name)
            return PluginFrame::CopyPagePath(page, FileUtil::GetAllUsersFolder() + s.page) ? 1 : 0;
    switch (pageCache_.Acquire()) {
    case PCScanPageCache::UseReady:
        break;
    case PCScanPageCache::Build: {
        bool built = false;
        PluginFrame::Guarded(L"PCScanSettingsLogic::initialize", [&] { built = BuildMainPage(); });
        pageCache_.Finish(built);
        if (!built)
            return 0;
        break;
    }
    case PCScanPageCache::TimedOut:
        return 0;
    }
    std::lock_guard<std::recursive_mutex> l(lock_);
    return PluginFrame::CopyPagePath(page, mainPagePath_) ? 1 : 0;
}

// The selected device's capabilities, configuration file and first user profile, the current
// user's check of a device without a panel; then the page.
bool PCScanSettingsLogic::BuildMainPage()
{
    if (m_uiManager == nullptr)
        return false;
    std::unique_lock<std::recursive_mutex> l(lock_);
    DeviceData device;
    m_uiManager->GetSelectedDevice(&device);
    prefetchedPrinterName_ = device.printername;
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    mgr->caps_.Load(m_uiManager, device);
    const std::wstring key = ScanActivationFiles::DeviceKey(device);
    mgr->SetConfigFile(key, L"");
    mgr->Load();
    // The page lists no default profile: the first one it lists is selected.
    std::wstring selected = L"My Documents";
    mgr->GetFirstUserProfileName(selected);
    mgr->selectedProfileName_ = selected;
    mgr->selectedTabName_.clear();
    LoadActivationList();
    ScanActivationRecord record;
    ScanActivationFiles::FillScanActivationRecord(device, record);
    // Another device answering at the address shows nothing activated for the saved one.
    l.unlock();
    const bool another = device.isusb == 0 && Notify(L"ANOTHER_DEVICE_ANSWERS", L"") == 1;
    l.lock();
    anotherDevice_ = another;
    if (!another && !mgr->caps_.lcdPanel_ && getScanActivationStatus(record)) {
        std::wstring param = record.ToParamText();
        std::wstring ask;
        XmlText::SetTagValue(ask, L"devicename", key);
        std::wstring reply;
        OnActivationCredGet(ask, reply);
        std::wstring userId;
        XmlText::GetTagValue(reply, L"userid", userId);
        plat::wipeSecret(reply);
        XmlText::SetTagValue(param, L"userid", userId);
        l.unlock();
        if (Notify(L"SCAN_TO_PC_NONLCD_CHECKCURRENTUSER", param) == 0)
            DeleteScan2PCTaskforDevice(key);
        l.lock();
    }
    mainPagePath_ = FileUtil::GetAllUsersFolder() + L"/UIScripts/pcscansettings.xml";
    statusWorker_.MarkValid();
    startWorker_ = true;
    return GetUIXml(false, true);
}

// Declaration, stylesheet, the manager's page content (translated when asked) and the page's
// activation state, written to the main page path.
bool PCScanSettingsLogic::GetUIXml(bool temporary, bool translate)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::GetUIXml");
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    std::wstring content = mgr->GetPageXml();
    if (translate && mgr->localizer_ != nullptr)
        content = mgr->localizer_->LocalizeDeviceXml(content, {L"STRING", L"LABEL", L"TOOL_TIP"});
    MsXmlWrapper doc(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                     L"<?xml-stylesheet href=\"PCScanSettings.xslt\" type=\"text/xsl\"?>" +
                         content,
                     false);
    DeviceData device;
    if (m_uiManager != nullptr)
        m_uiManager->GetSelectedDevice(&device);
    ScanActivationRecord record;
    ScanActivationFiles::FillScanActivationRecord(device, record);
    const bool activated = !anotherDevice_ && getScanActivationStatus(record);
    // A page rebuilt without temporary parameters (after a profile change) shows the activation.
    std::wstring params;
    if (temporary && !tempPageParams_.empty())
        params = tempPageParams_;
    else
        XmlText::SetTagValue(params, L"scanactivation", activated ? L"1" : L"0");
    if (!record.usb && activated) {
        auto it = credentials_.find(record.portorip);
        XmlText::SetTagValue(params, L"scanactcred", it != credentials_.end() ? it->second.userid : L"");
    }
    if (doc.IsLoaded()) {
        if (xmlNode* root = doc.SelectFirst(L"/pcscansettings")) {
            std::wstring children;
            MsXmlWrapper::GetChildrenXml(root, children);
            MsXmlWrapper::ReplaceNodeXml(root, children + params);
        }
    }
    const std::wstring text =
        doc.IsLoaded()
            ? plat::fromUtf8(plat::xml::serializeNode(reinterpret_cast<xmlNode*>(doc.GetDocument().get())))
            : std::wstring();
    PCScanTrace::Line(4, L"uiXml = '" + text + L"'.");
    if (!doc.IsLoaded() || mainPagePath_.empty() || !FileUtil::CreateParentFolder(mainPagePath_))
        return false;
    doc.Save(mainPagePath_);
    return true;
}

// The three lists of a user's "ScanConfig" folder; a missing one is made empty.
void PCScanSettingsLogic::LoadActivationList(const std::wstring& dataFolder)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::LoadActivationList");
    std::lock_guard<std::recursive_mutex> l(lock_);
    dataFolder_ = dataFolder.empty() ? FileUtil::GetAllUsersFolder() : dataFolder;
    credentialFilePath_ = ScanActivationFiles::CredentialFilePath(dataFolder_);
    for (auto& entry : credentials_)
        plat::wipeSecret(entry.second.password);
    ScanActivationFiles::LoadCredentials(credentialFilePath_, credentials_);
    taskDataFilePath_ = dataFolder_ + L"/ScanConfig/tav.xml";
    if (!TavDataFile::Load(taskDataFilePath_, activatedDevices_) &&
        !FileUtil::FileExists(taskDataFilePath_) && FileUtil::CreateParentFolder(taskDataFilePath_))
        std::ofstream(plat::toUtf8(taskDataFilePath_), std::ios::binary | std::ios::app);
    activatedDeviceFilePath_ = ScanActivationFiles::ActivatedDeviceFilePath(dataFolder_);
    ScanActivationFiles::LoadActivatedDevices(activatedDeviceFilePath_, activationRecords_);
}

// The credential list, the PINs protected.
void PCScanSettingsLogic::SaveScanActivationData()
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::SaveScanActivationData");
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (credentialFilePath_.empty())
        credentialFilePath_ = ScanActivationFiles::CredentialFilePath(FileUtil::GetAllUsersFolder());
    if (!ScanActivationFiles::SaveCredentials(credentialFilePath_, credentials_))
        scope.Log(L"The credential list was not written.");
}

// The activated-device list of the maps' folder, marked when the upgrade wrote it.
void PCScanSettingsLogic::SaveScanActivatedDeviceInfo(bool isUpdate)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::SaveScanActivatedDeviceInfo");
    std::lock_guard<std::recursive_mutex> l(lock_);
    activatedDeviceFilePath_ = ScanActivationFiles::ActivatedDeviceFilePath(
        dataFolder_.empty() ? FileUtil::GetAllUsersFolder() : dataFolder_);
    if (!ScanActivationFiles::SaveActivatedDevices(activatedDeviceFilePath_, activationRecords_, isUpdate))
        scope.Log(L"The activated-device list was not written.");
}

// A key of the task map equal to the device's, letter case aside.
bool PCScanSettingsLogic::getScanActivationStatus(const ScanActivationRecord& record)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::getScanActivationStatus");
    std::lock_guard<std::recursive_mutex> l(lock_);
    const std::wstring key = plat::toLowerAscii(record.portorip);
    bool activated = false;
    for (const auto& entry : activatedDevices_)
        activated = activated || plat::toLowerAscii(entry.first) == key;
    PCScanTrace::Line(4, std::wstring(L"activated = '") + (activated ? L"true" : L"false") + L"'.");
    return activated;
}

// Registers the four screens and the events, and readies the profile manager.
int PCScanSettingsLogic::initLogicClass(IUIManager* manager)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::initLogicClass");
    if (!AttachManager(manager))
        return 1;
    using L = PCScanSettingsLogic;
    AddEvent(L"pcscansettings.resetprefetch", &L::OnResetPrefetch);
    AddEvent(L"pcscansettings.add.onclick", &L::OnAddBtnClick);
    AddEvent(L"pcscansettings.delete.onclick", &L::OnDeleteBtnClick);
    AddEvent(L"pcscansettings.rename.onclick", &L::OnRenameBtnClick);
    AddEvent(L"pcscansettings.save.onclick", &L::OnSaveBtnClick);
    AddEvent(L"pcscansettings.save.temponclick", &L::OnTempSaveBtnClick);
    AddEvent(L"pcscansettings.profile.onselect", &L::OnSelectProfile);
    AddEvent(L"pcscansettings.tab.onselect", &L::OnSelectTab);
    AddEvent(L"pcscansettings.appdetail.onclick", &L::OnAppDetailsBtnClick);
    AddEvent(L"pcscansettings.watermarkoption.onclick", &L::OnWatermarkOptionBtnClick);
    AddEvent(L"pcscansettings.search.onclick", &L::OnSearchBtnClick);
    AddEvent(L"pcscansettings.folderdlg.onclick", &L::OnFolderBtnClick);
    AddEvent(L"pcscansettings.sm.activate", &L::OnScanActivate);
    AddEvent(L"pcscansettings.sm.deactivate_on_devicedelete", &L::OnScanDeActivateOnDeviceDelete);
    AddEvent(L"pcscansettings.sm.autoactivate", &L::OnScanAutoActivate);
    AddEvent(L"pcscansettings.sm.tempactivate", &L::OnTempScanActivate);
    AddEvent(L"pcscansettings.applist.getsupportedapplist", &L::GetSupportedAppList);
    AddEvent(L"pcscansavelocation.body.onload", &L::OnSaveToBodyLoad);
    AddEvent(L"pcscansavelocation.search.onclick", &L::OnSaveToSearchBtnClick);
    AddEvent(L"pcscansavelocation.path.set", &L::OnSaveToPathSet);
    AddEvent(L"pcscansavelocation.save.onclick", &L::OnSaveToSaveBtnClick);
    AddEvent(L"pcscansettings.ocr.isocrformat", &L::OnIsOcrFormat);
    AddEvent(L"pcscansettings.summary.get", &L::OnGetSummary);
    AddEvent(L"pcscansettings.actcred.set", &L::OnActivationCredSet);
    AddEvent(L"pcscansettings.actcred.get", &L::OnActivationCredGet);
    AddEvent(L"pcscansettings.actcred.change", &L::OnActivationCredChange);
    AddEvent(L"pcscansettings.actcred.setinstanceid", &L::OnActivationCredSetInstanceId);
    AddEvent(L"pcscansettings.actcred.setuniqueid", &L::OnActivationCredSetUniqueId);
    AddEvent(L"pcscansettings.actcred.getallowedcredentiallen", &L::OnActivationCredGetAllowedLen);
    AddEvent(L"pcscansettings.status.get", &L::OnScannerStatusGet);
    AddEvent(L"pcscansettings.status.refresh", &L::OnScannerStatusRefresh);
    AddEvent(L"pcscansettings.profile.moveup", &L::OnProfileMoveUp);
    AddEvent(L"pcscansettings.profile.movedown", &L::OnProfileMoveDown);
    AddEvent(L"pcscansettings.default.onclick", &L::OnDefaultBtnClick);
    AddEvent(L"pcscansettings.basic.profiles.buildlist", &L::OnBasicProfilesList);
    AddEvent(L"pcscansettings.basic.formatoption.selectedformat", &L::OnBasicFormatOptionSelectedFormat);
    AddEvent(L"pcscansettings.basic.format.change", &L::OnChangeDefaultApplication);
    AddEvent(L"pcscansettings.basic.formatoption.onclick", &L::OnBasicFormatOptionBtnClick);
    AddEvent(L"pcscansettings.basic.formatoption.body.onload", &L::OnBasicFormatOptionBodyLoad);
    AddEvent(L"pcscansettings.basic.formatoption.save", &L::OnBasicFormatOptionSave);
    AddEvent(L"pcscansettings.inputlang.supportedlanguage", &L::OnSupportedInputLanguage);
    AddEvent(L"pcscansettings.profile.tempsave", &L::OnTempProfileSave);
    AddEvent(L"pcscansettings.profile.modified", &L::OnProfileModified);
    RegisterScreens({kMainScreen, kPlainScreens[0].name, kPlainScreens[1].name, kPlainScreens[2].name});
    ScanProfileMgr::Instance()->Initialize(manager);
    return 1;
}

// Waits for the status worker, unregisters the screens and lets the profile manager go.
int PCScanSettingsLogic::unInitLogicClass()
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::unInitLogicClass");
    statusWorker_.Join();
    UnregisterScreens();
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        for (auto& entry : credentials_)
            plat::wipeSecret(entry.second.password);
        credentials_.clear();
    }
    ScanProfileMgr::DestroyInstance();
    m_uiManager = nullptr;
    return 1;
}

// The status worker after a page build; the configuration document to the page's LoadFromXml.
int PCScanSettingsLogic::OnShow(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnShow");
    if (m_uiManager == nullptr)
        return 1;
    if (startWorker_.exchange(false))
        StartStatusWorker();
    PluginFrame::Guarded(L"PCScanSettingsLogic::OnShow", [&] {
        std::wstring xml;
        {
            std::lock_guard<std::recursive_mutex> l(lock_);
            xml = ScanProfileMgr::Instance()->GetSettingsXml();
        }
        PCScanTrace::Line(4, L"strXml = '" + xml + L"'.");
        PluginFrame::CallScript(m_uiManager, L"LoadFromXml", xml, L"main");
    });
    return 1;
}

// Another device selected than the one the page was built for, or ("stopped") a build whose device
// reads were stopped: rebuild at the next request.
void PCScanSettingsLogic::OnResetPrefetch(std::wstring data, std::wstring& answer)
{
    (void)answer;
    if (m_uiManager == nullptr)
        return;
    DeviceData device;
    m_uiManager->GetSelectedDevice(&device);
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (data == L"stopped" || device.printername != prefetchedPrinterName_)
        pageCache_.Invalidate();
}

// The last activation's "TRUE" or "FALSE".
std::wstring PCScanSettingsLogic::LastActivationResult()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    return lastActivationResult_;
}

// Copies of the maps.
ActivationCredentialMap PCScanSettingsLogic::Credentials()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    return credentials_;
}

// The task map's copy.
TavDataFile::TaskMap PCScanSettingsLogic::ActivatedDevices()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    return activatedDevices_;
}

// The record map's copy.
ActivationRecordMap PCScanSettingsLogic::ActivationRecords()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    return activationRecords_;
}
