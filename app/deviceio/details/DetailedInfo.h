// The detailed-information screen: prepares the selected device's data sources, fills the
// information document through its groups on a loader thread behind the progress dialog, and
// answers the page's status events through the status monitor.
#pragma once

#include "DetailedInfo_NWCom.h"
#include "DetailedInfo_USBCom.h"
#include "DetailsPrinterInfo.h"
#include "ISubgrpMgr.h"
#include "StatusRefresh.h"
#include "TableGroup.h"
#include "uimanager/LoadingVisits.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class IUIManager;

namespace QVR::DetailInfo {

class DetailedInfo : public ISubgrpMgr {
public:
    static constexpr const wchar_t* kProgressDialog = L"DETAIL_INFO_PROGRESS";

    // The process-wide screen logic, created on the first call.
    static DetailedInfo* Instance();
    // Lets it go without waiting on the device: its reads are stopped and it is destroyed on the
    // worker park once they ended; nothing when there is none.
    static void DestroyInstance();

    DetailedInfo();
    // Stops the reads that still run and waits for them.
    ~DetailedInfo() override;
    DetailedInfo(const DetailedInfo&) = delete;
    DetailedInfo& operator=(const DetailedInfo&) = delete;

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* ui) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;
    int RegisterGroup(std::wstring name, ISubGroup* group) override;
    int GetDocumentInfo(DocumentInfo& info) override;

    int OnTroubleshoot(const wchar_t* data, wchar_t* result);

private:
    // The loader of one visit: every group fills its section, then the visit's progress dialog
    // closes, unless the visit was stopped or a later one began.
    void LoadGroupsThread(unsigned visit);
    // Starts the loader and shows the progress dialog until the load or the user's Stop ends it.
    void StartLoad();
    // Tells the loader to end without waiting for it.
    void StopLoad();
    // "", the no-information page or the document path.
    void LoadState(wchar_t* result);
    // The event to every group in name order; stops after a group found the device silent.
    int DispatchToGroups(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                         wchar_t* result);
    // A group event the object sends itself, run on a worker: "" while it runs, then "true" when a
    // group answered, else "false", once; nothing while a load runs.
    int RefreshGroups(const wchar_t* event, wchar_t* result);
    // The status items read anew on a worker: "" while it reads, then whether it wrote them.
    void RefreshStatus(wchar_t* result);
    void OnStartStatusMon();
    void OnStopStatusMon();
    void OnGetStatus(wchar_t* result);

    DetailsPrinterInfo m_printerInfo;
    SupliersInfo m_supplies;
    printinfo_order m_trayOrder;
    std::wstring m_documentPath;
    std::wstring m_pagePath;
    DetailedInfo_NWCom m_network;
    DetailedInfo_USBCom m_usb;
    IUIManager* m_ui = nullptr;
    DocumentInfo m_documentInfo;
    std::map<std::wstring, ISubGroup*> m_groups;
    std::atomic<bool> m_loadDone{true};
    LoadingVisits m_visits{kProgressDialog}; // the loader of the screen's visits
    std::atomic<int> m_noInfo{0};
    std::atomic<bool> m_ending{false}; // the reads' stop, set when the screen goes
    std::mutex m_groupLock; // one group event at a time
    StatusRefresh m_pageRefresh;   // the page refresh's read; joined before the groups go
    StatusRefresh m_statusRefresh; // joined before the groups go
};

} // namespace QVR::DetailInfo
