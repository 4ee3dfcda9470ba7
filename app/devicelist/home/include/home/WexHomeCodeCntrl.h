// The main logic of the home page ("WexHomeCodeCntrl"): the selected device's status through the
// shared status monitor, the panes its detail groups fill, the page refresh, the About,
// Preferences and Summary dialogs, help, troubleshooting, ordering supplies and the switch to the
// advanced mode. Events it does not take go to its detail groups.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "details/DetailedInfo_NWCom.h"
#include "details/DetailedInfo_USBCom.h"
#include "details/DetailsPrinterInfo.h"
#include "details/ISubgrpMgr.h"
#include "details/StatusRefresh.h"
#include "details/TableGroup.h"

class IUIManager;

namespace plat {
class QtCallQueue;
}

namespace QVR::UI::HOME {

class WexHomeCodeCntrl : public QVR::DetailInfo::ISubgrpMgr {
public:
    static constexpr const wchar_t* kScreenName = L"WexHomeCodeCntrl";
    // The scratch buffer of the groups' load and of the dialogs' results.
    static constexpr std::size_t kScratchChars = 260;

    WexHomeCodeCntrl();
    // Stops the reads that still run and waits for them.
    ~WexHomeCodeCntrl() override;
    WexHomeCodeCntrl(const WexHomeCodeCntrl&) = delete;
    WexHomeCodeCntrl& operator=(const WexHomeCodeCntrl&) = delete;

    // The end of the view's object without waiting on the device: no refresh end reaches the page
    // any more, its reads are stopped and it is destroyed on the worker park once they ended.
    static void Discard(std::unique_ptr<WexHomeCodeCntrl> code);

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;
    int RegisterGroup(std::wstring name, QVR::DetailInfo::ISubGroup* group) override;
    int GetDocumentInfo(QVR::DetailInfo::DocumentInfo& info) override;

    // Shows the advanced frame at a tab (empty: the last one); the main frame sets it.
    using AdvancedSwitch = std::function<void(const std::wstring& tab)>;
    // Sets what leaving the home mode shows; without one nothing is shown.
    static void SetAdvancedSwitch(AdvancedSwitch show);

    // The current device's panes: "true" and the page marked disconnected for a device that does
    // not answer; otherwise "reading" at once, the groups loading the device on a worker. The end
    // comes back to the window's thread by a queued call: "loadSummaryAndDetailInfo" when a group
    // loaded, then the page's "pageRefreshed" with the device's id and "true" or "false". A newer
    // refresh drops the end of an older one.
    int OnPageRefresh(const wchar_t* data, wchar_t* result);
    int OnSwitchtoAdvanced(const wchar_t* data, wchar_t* result);
    int OnOrderSupplies(const wchar_t* data, wchar_t* result);
    // Opens the selected network device's web page with the desktop's opener: "true" or "false".
    int OnWebPage(wchar_t* result);
    int ShowAbout();
    int ShowSummary();
    int ShowPreferences();
    // The groups' status items read anew on a worker: "" while it reads, then "true" or "false"
    // once, whether it wrote them.
    int OnStatusUpdate(const wchar_t* data, wchar_t* result);
    int OnStartStatusMon();
    int OnStopStatusMon();
    int OnGetStatus(wchar_t* result);
    // Whether the help guide has a troubleshooting guide for the model.
    bool IsTroubleShootGuideAvailable(const std::wstring& modelName);

    // The page's layout file of the groups.
    const std::wstring& InfoFile() const { return m_infoFile; }

private:
    // The DHTML dialog of the data; its result is not used.
    void ShowDialog(const wchar_t* data);
    // On the window's thread: the end of the refresh `serial`, dropped when a newer one began.
    void PageRefreshed(unsigned serial, int uniqueId, bool loaded, bool guide);
    // Drops every refresh end still queued and waits for the refresh worker.
    void StopPageRefresh();

    QVR::DetailInfo::DetailsPrinterInfo m_printerInfo;
    QVR::DetailInfo::SupliersInfo m_supplies;
    QVR::DetailInfo::PaperInfo m_paper;
    std::wstring m_infoFile;
    QVR::DetailInfo::DetailedInfo_NWCom m_network;
    QVR::DetailInfo::DetailedInfo_USBCom m_usb;
    IUIManager* m_ui = nullptr;
    QVR::DetailInfo::DocumentInfo m_infoSource;
    std::map<std::wstring, QVR::DetailInfo::ISubGroup*> m_groups;
    std::mutex m_groupLock;                           // the groups' device and events, one at a time
    QVR::DetailInfo::StatusRefresh m_statusRefresh; // joined before the groups go
    std::thread m_refreshWorker;                    // the latest page refresh; joins the one before
    std::atomic<unsigned> m_refreshSerial{0};       // the latest page refresh
    std::atomic<bool> m_stop{false};                // the reads' stop, set when the view goes
    std::mutex m_callsLock;                         // the queue against a refresh's end
    std::unique_ptr<plat::QtCallQueue> m_calls;     // the window thread's end of the refreshes
};

} // namespace QVR::UI::HOME
