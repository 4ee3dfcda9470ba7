// The solution-settings screen: reads the solution document of the selected USB device, makes one
// page per settings group, routes the screen's events to the pages and saves a page back with the
// outcome message. A visit's first read runs on a worker while the loading dialog is up; the page table,
// the document and the rules are used under the manager's lock.
#pragma once

#include "deviceio/QVRDevice.h"
#include "settings/DependencyEngine.h"
#include "uimanager/ILogicClass.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class LoadingVisits;

namespace QVR::SolSett {

class SolutionSetting;

class SolutionSettingsMgr : public ILogicClass {
public:
    // The process-wide manager, created on first call.
    static SolutionSettingsMgr* Instance();
    // Deletes the process-wide manager.
    static void DestroyInstance();

    SolutionSettingsMgr();
    ~SolutionSettingsMgr() override;
    SolutionSettingsMgr(const SolutionSettingsMgr&) = delete;
    SolutionSettingsMgr& operator=(const SolutionSettingsMgr&) = delete;

    // ILogicClass.
    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // Keeps a page under its name; a page held under that name before is destroyed. 1.
    int RegisterPage(const std::wstring& name, SolutionSetting* page);
    // The USB device object the pages send their values through.
    QVR::DeviceIO::QVRDevice& GetDevice() { return device_; }
    // The rules of the current document.
    DependencyEngine& GetDependencyEngine() { return engine_; }
    // The translated document of the last read.
    std::wstring GetSolutionDocument() const;
    // The names of the pages held, in table order.
    std::vector<std::wstring> PageNames() const;

    // Reads, translates and keeps the document, rebuilds the pages and the rules; 1 or 0.
    int GetSolutionSettings();
    // Reads the selected USB device's document, cut after its "</root>"; 0 when there is none.
    int FetchSolutionDocument(std::wstring& text);

private:
    // The loading worker of one visit of the screen.
    void LoadPageThread(unsigned visit);
    // The read of GetSolutionSettings; for a worker's `visit` (0 for none) the result is dropped once
    // that visit is stopped.
    int readAndKeep(unsigned visit);
    // One page per settings group of the document; the pages of the last document go.
    void CreatePages(const std::wstring& document);
    // "PAGE_LOAD" with the document to every page but `except`; the AND of their answers.
    int loadAllPages(const wchar_t* controlId, wchar_t* answer, const SolutionSetting* except = nullptr);
    // Shows why the document could not be read and answers the no-information screen.
    void reportReadFailure(wchar_t* answer, bool navigate);
    // The save flow of "PAGE_SAVE" and "PAGE_DEFAULT".
    int saveFlow(const std::wstring& pageName, const wchar_t* controlId, const std::wstring& event,
                 const wchar_t* data, wchar_t* answer);
    SolutionSetting* findPage(const std::wstring& name);
    IUIManager* ui() const;

    QVR::DeviceIO::QVRDevice device_;
    IUIManager* uiManager_ = nullptr;
    std::map<std::wstring, std::unique_ptr<SolutionSetting>> pages_;
    std::wstring document_ = L" ";
    std::atomic<bool> failed_{false};
    std::atomic<int> busy_{0};
    std::unique_ptr<LoadingVisits> visits_; // the loading worker of the screen's visits
    std::wstring firstPage_;
    DependencyEngine engine_;
    mutable std::recursive_mutex lock_;
};

} // namespace QVR::SolSett
