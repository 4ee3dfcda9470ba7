// The UI manager's command-line requests: those another instance hands over, and the silent
// installer requests of the start-up.
#include "UIManager.h"

#include "UIConfigMgr.h"
#include "workflows/ScanFaxRegistration.h"

#include "common/FileUtil.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/SingletonLogger.h"
#include "controls/GuiThread.h"
#include "devicelist/CDeviceListUpdater.h"
#include "devicelist/DeviceList.h"
#include "devicelist/DeviceListData.h"
#include "devicelist/NetworkAddress.h"
#include "devicelist/PrinterInfo.h"
#include "frame/QVRCommandLineInfo.h"
#include "localization/Localize.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "uimanager/HtmlView.h"
#include "uimanager/ILogicClass.h"
#include "uimanager/MainWindowEvent.h"
#include "uimanager/ProcessTables.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QWidget>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whether two words are equal folding A-Z only.
bool sameWord(const std::wstring& a, const wchar_t* b)
{
    return plat::toLowerAscii(a) == plat::toLowerAscii(std::wstring(b));
}

// The user homes of the password database: regular users (uid 1000 and up, not "nobody") whose
// home folder exists.
std::vector<fs::path> passwordDatabaseHomes()
{
    std::vector<fs::path> homes;
    setpwent();
    while (passwd* pw = getpwent()) {
        if (pw->pw_uid < 1000 || pw->pw_uid == 65534 || pw->pw_dir == nullptr)
            continue;
        std::error_code ec;
        if (fs::is_directory(pw->pw_dir, ec))
            homes.emplace_back(pw->pw_dir);
    }
    endpwent();
    return homes;
}

// Sends the uninstall signal on the session bus.
void signalUninstall()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.send(QDBusMessage::createSignal(QStringLiteral("/Calder/Application"),
                                        QStringLiteral("org.qvr.Calder"),
                                        QString::fromWCharArray(QVR::Tables::kStartWexUninstall)));
}

// Whether the configuration's legacy device lists name the entry's model or driver.
bool isLegacyListed(const PrinterInfo& entry)
{
    if (CDeviceListUpdater::IsLegacyModel(&entry))
        return true;
    for (const std::wstring& name : CDeviceListUpdater::CreateInstance()->LegacyModels())
        if (!name.empty() && entry.drivername.find(name) != std::wstring::npos)
            return true;
    return false;
}

} // namespace

// Sets who may ask for the removal of every user's data.
void UIManager::SetInstallerCheck(std::function<bool()> check)
{
    installerCheck_ = std::move(check);
}

// Sets where the uninstall signal goes.
void UIManager::SetUninstallSignal(std::function<void()> signal)
{
    uninstallSignal_ = std::move(signal);
}

// Sets where the user homes come from.
void UIManager::SetUserHomes(std::function<std::vector<fs::path>()> homes)
{
    userHomes_ = std::move(homes);
}

// Each user's data folder of the suite, each followed by "|".
std::wstring UIManager::UserFolderList()
{
    std::vector<fs::path> homes = userHomes_ ? userHomes_() : passwordDatabaseHomes();
    std::wstring list;
    for (const fs::path& home : homes)
        list += FileUtil::GetUserDataFolderOf(plat::fromUtf8(home.string())) + L"|";
    return list;
}

// Acts on another instance's request; 1 when its main command is "show".
int UIManager::ProcessCommandLine(const QVRCommandLineInfo& request, int fromOtherInstance)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::ProcessCommandLine");
    if (fromOtherInstance != 1)
        return 0;
    int answer = 0;
    auto* main = static_cast<QWidget*>(mainWindow_.load());
    auto toFront = [main] {
        if (main != nullptr)
            RunOnGuiThread([main] {
                main->raise();
                main->activateWindow();
            });
    };
    if (request.m_mainCommand == L"show") {
        if (main != nullptr)
            RunOnGuiThread([main] {
                if (main->isMinimized()) {
                    main->showNormal();
                    main->update();
                }
            });
        answer = 1;
    }
    if (!request.m_addresses.empty()) {
        toFront();
        std::wstring address = request.m_addresses;
        SendToMainWindow(kShowAddressEvent, 0, reinterpret_cast<std::intptr_t>(&address));
    }
    if (!request.m_tabRequest.empty()) {
        toFront();
        const std::wstring blanks = L"     ";
        if (m_uiMode == 2) {
            std::wstring text = L"Application was requested to change the screen. Do you want to continue ?";
            std::wstring shown = text;
            GetLocalize()->GetLocalizedString(text, shown);
            if (ShowMessageBox(blanks + shown, 0x24, nullptr) == kIdYes) {
                std::vector<wchar_t> result(1024, 0);
                onExternalEvent(L"WexHomeCodeCntrl", L"switchto_advanced", request.m_tabRequest.c_str(),
                                result.data());
            }
        } else {
            TabBar bar;
            {
                std::lock_guard<std::mutex> l(tabLock_);
                bar = tabBar_;
            }
            int n = static_cast<int>(std::wcstol(request.m_tabRequest.c_str(), nullptr, 10));
            int c = bar.current ? bar.current() : 0;
            if (c == 1) {
                if (bar.select)
                    bar.select(n, 1);
            } else if (n != c && IsModalDlgShown() == 0) {
                std::wstring text = L"Application was requested to change the screen. You will loose any "
                                    L"modification. Do you want to continue ?";
                std::wstring shown = text;
                GetLocalize()->GetLocalizedString(text, shown);
                if (ShowMessageBox(blanks + shown, 0x24, nullptr) == kIdYes) {
                    std::map<std::wstring, std::vector<IPopupView*>> popups;
                    popups.swap(m_popups);
                    RunOnGuiThread([&popups] {
                        for (auto& [id, views] : popups)
                            for (IPopupView* popup : views)
                                if (popup != nullptr)
                                    popup->EndDialog(kIdAbort);
                    });
                    if (bar.select)
                        bar.select(n, 1);
                }
            }
        }
    }
    if (request.m_mainCommand == L"udl" || sameWord(request.m_mainCommand, L"udl")) {
        bool update = sameWord(request.m_udlAction, L"upd") || sameWord(request.m_udlAction, L"chg");
        SendToMainWindow(kReloadDeviceListEvent, update ? 1 : 0, 1);
        RefreshScanToPCSetup();
    }
    if (sameWord(request.m_listAction, L"add"))
        AddOrRemoveDevice(request.m_addresses, true);
    if (sameWord(request.m_listAction, L"remove"))
        AddOrRemoveDevice(request.m_addresses, false);
    if (request.m_mainCommand == L"dblscn") {
        std::wstring port, user;
        ScanFaxRegistration(this).ReadLedDeviceUser(&port, &user);
        std::list<DeviceData*> devices;
        GetAllDevices(devices);
        std::wstring model;
        for (DeviceData* d : devices) {
            const std::wstring& key = d->isusb ? d->portname : d->ipaddress;
            if (plat::toLowerAscii(key) == plat::toLowerAscii(port)) {
                model = d->modelname;
                break;
            }
        }
        ShowMessageBoxLocalisedWithTags(
            L"Currently ^[USER]^ is using Scan to PC so that your Scan to PC activation "
            L"for ^[MODEL_NAME]^ has been disabled.",
            L"^[USER]^^[MODEL_NAME]^", (L"^[" + user + L"]^^[" + model + L"]^").c_str(), 0x30, nullptr);
    }
    return answer;
}

// Removes ("u", "ur") or updates ("us") every user's data of the suite; only for the installer.
int UIManager::CleanUpUserData(const std::wstring& command)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UIManager::CleanUpUserData");
    bool allowed = installerCheck_ ? installerCheck_() : ::geteuid() == 0;
    if (!allowed) {
        trace.Log(L"refused: only the installer (the superuser) may change every user's data");
        return 0;
    }
    const bool remove = command == L"u" || command == L"ur";
    const bool update = command == L"us";
    std::wstring list = UserFolderList();
    if (!list.empty() && (remove || update)) {
        if (uninstallSignal_)
            uninstallSignal_();
        else
            signalUninstall();
        DeviceList::CreateInstance()->UpdateScriptConfig(false, list, false);
        std::vector<ILogicClass*> classes;
        {
            std::lock_guard<std::mutex> l(registryLock_);
            for (auto& [name, logic] : m_logicClasses)
                if (logic != nullptr && (remove || name == L"alertsettings" || name == L"pcscansettings" ||
                                         name == L"pcfaxsettings"))
                    classes.push_back(logic);
        }
        for (ILogicClass* logic : classes) {
            if (remove)
                logic->HandleSetupRequest(0, list.c_str());
            else
                logic->HandleProfileRequest(1, list.c_str());
        }
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t bar = list.find(L'|', start);
            std::wstring folder = list.substr(start, bar - start);
            start = bar == std::wstring::npos ? list.size() : bar + 1;
            if (folder.empty())
                continue;
            if (command == L"ur") {
                FileUtil::DeleteFiles(folder, false);
            } else {
                FileUtil::DeleteFiles(folder + L"/UIScripts", false);
                if (command == L"u")
                    FileUtil::DeleteFiles(folder + L"/SpoolerMon.xml", false);
            }
        }
    }
    Localize::Instance()->NotifyInstallUninstall(0);
    if (remove || update) {
        std::wstring common = FileUtil::GetCommonAllUsersFolder();
        if (!common.empty())
            FileUtil::DeleteFiles(common, false);
    }
    return 1;
}

// For "i": the start-up device list saved to the configuration; 1, else 0.
int UIManager::PrepareInitialDeviceList(const std::wstring& command)
{
    if (command != L"i")
        return 0;
    DeviceList* list = DeviceList::CreateInstance();
    list->LoadInitialList(true);
    list->SaveDeviceListToConfig(false);
    return 1;
}

// For "up": the alert, PC-scan and PC-fax settings hear of the user folders; 1 when there are any.
int UIManager::NotifyProfileUpdate(const std::wstring& command)
{
    std::wstring list = UserFolderList();
    if (list.empty() || command != L"up")
        return 0;
    for (const wchar_t* name : {L"alertsettings", L"pcscansettings", L"pcfaxsettings"})
        if (ILogicClass* logic = FindLogicClass(name))
            logic->HandleProfileRequest(0, list.c_str());
    return 1;
}

// The installer's device-list update: a new network device by its address, the list saved.
int UIManager::UpdateDeviceListForInstaller(const std::wstring& action, const std::wstring& address)
{
    DeviceList* list = DeviceList::CreateInstance();
    bool rebuild = sameWord(action, L"chg") || sameWord(action, L"add") || sameWord(action, L"del");
    if (rebuild)
        RebuildDeviceList(*list);
    else
        list->LoadInitialList(false);
    if (!rebuild && !address.empty()) {
        std::wstring resolved;
        int flags = CheckDeviceAddress(address, L"", resolved);
        if ((flags & (kAddressIPv4 | kAddressLinkLocal | kAddressResolved)) != 0 &&
            (flags & kAddressListed) == 0) {
            PrinterInfo entry;
            entry.ipaddress = resolved;
            entry.bissilentinstall = 1;
            list->AddPrintersfromDiscovery({entry});
            list->SaveSelectedPrinter(entry);
        }
    }
    list->UpdateInitialDevicesScrPrnt();
    list->RefreshActiveCapabilities();
    list->SaveDeviceListToConfig(false);
    RefreshScanToPCSetup();
    return 1;
}

// The list filled afresh from the configuration and the spooler, each entry asked once: the
// supported and legacy devices kept, split by whether they answered.
void UIManager::RebuildDeviceList(DeviceList& list)
{
    list.SetSpoolerSyncFlag();
    list.AddInitialPrintersToDeviceList();
    list.WaitForUsbInfoReads({}); // the status pass below opens the same USB devices
    list.ClearSpoolerSyncFlag();
    std::vector<PrinterInfo> entries;
    list.GetInactiveDeviceList(entries);
    DeviceListData data;
    data.InputPrinterList(entries);
    data.ReleaseProbes();
    std::vector<PrinterInfo> active, inactive;
    for (PrinterInfo& entry : entries) {
        if (PrinterInfo::isQVRSupportedDev(entry.extdevid))
            entry.isqvrsupported = 1;
        if (entry.isqvrsupported == 0 && !isLegacyListed(entry))
            continue;
        (entry.status != 5 ? active : inactive).push_back(entry);
    }
    list.SetActiveDeviceList(std::move(active));
    list.SetInactiveDeviceList(std::move(inactive));
}

// Adds or removes the network device at the address; 1 when the address is usable.
int UIManager::AddOrRemoveDevice(const std::wstring& address, bool add)
{
    DeviceList* list = DeviceList::CreateInstance();
    list->LoadInitialList(false);
    std::wstring resolved;
    int flags = CheckDeviceAddress(address, L"", resolved);
    bool usable = (flags & (kAddressIPv4 | kAddressLinkLocal | kAddressResolved)) != 0;
    bool listed = (flags & kAddressListed) != 0;
    if (usable) {
        PrinterInfo entry;
        entry.ipaddress = resolved;
        entry.bissilentinstall = 1;
        if (add && !listed) {
            list->AddPrintersfromDiscovery({entry});
            list->SaveSelectedPrinter(entry);
        } else if (!add && listed) {
            int id = list->GetDeviceUniqueId(resolved);
            if (id >= 0)
                list->DeletePrintersFromDeviceList({id});
        }
    }
    list->SaveDeviceListToConfig(false);
    return usable ? 1 : 0;
}

// Stores the first saved entry of the model as the selected device.
int UIManager::PreselectModel(const std::wstring& model)
{
    return DeviceList::CreateInstance()->LoadSelectedPrinter(model) ? 1 : 0;
}

// The address flags of a text, with the address to use in `out`.
int UIManager::CheckDeviceAddress(const std::wstring& address, const std::wstring& port, std::wstring& out)
{
    out.clear();
    int flags = 0;
    if (address.empty())
        return flags;
    if (IsValidIPv4Text(address, true))
        flags |= kAddressIPv4;
    else if (IsLinkLocalIPv6(address))
        flags |= kAddressLinkLocal;
    if (flags != 0) {
        out = address;
    } else {
        std::wstring resolved;
        if (ResolveHostAddress(address, resolved) == S_OK) {
            out = resolved;
            flags |= kAddressResolved;
        }
    }
    if (!out.empty() && DeviceList::CreateInstance()->IsNetworkPrinterExitsInList(out, port))
        flags |= kAddressListed;
    return flags;
}

// Re-reads the plug-in list and lets the PC-scan settings set up again.
void UIManager::RefreshScanToPCSetup()
{
    std::list<std::wstring> paths;
    if (UIConfigMgr::Instance()->GetLogicClassLibraries(paths))
        m_libraryPaths = paths;
    if (ILogicClass* logic = FindLogicClass(L"pcscansettings"))
        logic->HandleSetupRequest(1, L"");
}
