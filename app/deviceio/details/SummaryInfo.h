// The summary screen: a row per known device with its model, port, status and settings, gathered
// on a worker behind the progress dialog and written as SummaryInfo.xml with its stylesheet.
#pragma once

#include "DetailedInfo_NWCom.h"
#include "DetailedInfo_USBCom.h"
#include "DetailsPrinterInfo.h"
#include "SummaryRecord.h"
#include "common/DeviceData.h"
#include "uimanager/ILogicClass.h"

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class IUIManager;

namespace QVR::DetailInfo {

class SummaryInfo : public ILogicClass {
public:
    // How long initialize waits for a gathering that has not finished when the dialog closed.
    static constexpr std::uint64_t kGatherWaitMs = 60000;

    static SummaryInfo* Instance();
    static void DestroyInstance();

    SummaryInfo();
    // Asks a running worker to stop and waits for it.
    ~SummaryInfo() override;
    SummaryInfo(const SummaryInfo&) = delete;
    SummaryInfo& operator=(const SummaryInfo&) = delete;

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* ui) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // The texts between "[" and the next "]", in order.
    static std::vector<std::wstring> SplitBracketList(const std::wstring& text);
    // The document text of the records (no device elements when `stopped`).
    static std::wstring BuildDocument(const std::list<SummaryRecord>& records, bool stopped,
                                      const std::function<std::wstring(const std::wstring&)>& translate);

private:
    // The worker: the devices' rows with their status.
    void WorkerThread();
    void BuildSummary();
    // The four settings answers, asked on the UI thread before the worker starts.
    void AskSettings();
    // Writes the document of the gathered rows.
    void WriteDocument();
    void JoinWorker();

    DetailsPrinterInfo m_statusGroup;
    std::wstring m_pagePath;
    DetailedInfo_NWCom m_network;
    DetailedInfo_USBCom m_usb;
    IUIManager* m_ui = nullptr;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_done{false};
    std::wstring m_outputPath;
    std::thread m_worker;
    bool m_workerHeld = false;

    // Handed from the UI thread to the worker before it starts, and back after done.
    std::vector<DeviceData> m_devices;
    std::vector<std::wstring> m_settings[4];
    std::list<SummaryRecord> m_records;
    bool m_stopped = false;
};

} // namespace QVR::DetailInfo
