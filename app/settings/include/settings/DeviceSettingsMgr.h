// The device settings manager: reads the selected device's configuration document behind the
// loading dialog, hands it to every page, routes the page script's events to the page they name and
// saves pages back with the outcome messages.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <libxml/tree.h>

#include "deviceio/QVRDevice.h"
#include "settings/DependencyEngine.h"
#include "uimanager/IHostedSettingsPage.h"
#include "uimanager/ILogicClass.h"
#include "uimanager/ISettingsPageHost.h"

class DeviceData;
class LoadingVisits;

namespace QVR::DevSett {

class CopySettings;
class EcoSettings;
class EmulationSettings;
class FaxSettings;
class PrintInfo;
class GraphicSettings;
class invoiceSettings;
class LayoutSettings;
class MachineSettings;
class PaperSettings;
class ScanSettings;
class SoundSettings;
class NetworkSettings;

class DeviceSettingsMgr : public ILogicClass, public ISettingsPageHost {
public:
    // The process-wide manager, created on first call.
    static DeviceSettingsMgr* Instance();
    // Deletes the process-wide manager.
    static void DestroyInstance();

    DeviceSettingsMgr();
    ~DeviceSettingsMgr() override;
    DeviceSettingsMgr(const DeviceSettingsMgr&) = delete;
    DeviceSettingsMgr& operator=(const DeviceSettingsMgr&) = delete;

    // ILogicClass.
    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // Keeps a page under its name (replacing one of that name); 1.
    int RegisterPage(const std::wstring& name, ILogicClass* page) override;
    // The USB device object of the pages' saves.
    QVR::DeviceIO::QVRDevice& GetDevice();
    // The USB device object set up for the device of the record.
    QVR::DeviceIO::QVRDevice& GetDevice(const DeviceData& device);
    // Reads, translates and keeps the selected device's document and rebuilds the rules.
    bool GetDeviceSettings();
    // Reads the selected device's raw document; false when the device gives none.
    bool FetchDeviceDocument(std::wstring& text);
    // Cuts a text after its first "</root>" (empty when there is none); false for an empty text.
    static bool MakeToWellFormXml(std::wstring& text);
    // Posts a save document to the selected network device; `answer` gets the log-in elements.
    bool SetNetworkDeviceSettings(const std::wstring& document, std::wstring& answer);

    // The rules of the current document, for the pages.
    DependencyEngine& GetDependencyEngine() { return engine_; }
    // The translated document of the last successful read.
    std::wstring GetDeviceDocument() const;
    // The parsed form of a device document for the pages' loads: parsed once while the same text comes
    // again; null when it does not parse.
    std::shared_ptr<xmlDoc> ParsedDocument(const std::wstring& text) override;
    // The same document as the rule loads read it (comments and blank texts dropped), parsed once
    // while the same text comes again; not loaded when it does not parse.
    std::shared_ptr<const MsXmlWrapper> WrappedDocument(const std::wstring& text);
    // The number of the document's XMLVersion element (0 when none).
    float GetXmlVersion() const { return xmlVersion_.load(); }
    // The address book page.
    IHostedSettingsPage& GetAddressBook() { return *addressBook_; }
    // The UI manager held since initLogicClass; null before.
    IUIManager* GetUIManager() const { return uiManager_.load(); }

    // Characters of the dispatcher's answer buffer; every copy into an answer respects it.
    static constexpr std::size_t kAnswerChars = 10240;

    static constexpr const wchar_t* kNotResponding =
        L"Device is not responding. Please check that it is turned on and it's connection status.";
    static constexpr const wchar_t* kBusy = L"Printer is busy,please retry when printer is idle.";

private:
    // The loading worker of one visit: reads the document, loads every page and closes the visit's
    // loading dialog, unless the visit was stopped or a later one began.
    void LoadPageThread(unsigned visit);
    // Reads and translates the document; for a worker's `visit` (0 for none) the result is dropped
    // once that visit is stopped.
    bool ReadAndKeep(unsigned visit);
    // "PAGE_LOAD" with the document to every page into one answer; the AND of their results.
    int LoadAllPages(const wchar_t* controlId, wchar_t* answer, const ILogicClass* except = nullptr);
    // Shows the load failure, answers the no-information screen and, when asked, navigates to it.
    void ReportLoadFailure(wchar_t* answer, bool navigate);
    // The save flow of "PAGE_SAVE" and "PAGE_DEFAULT".
    int SaveFlow(ILogicClass* page, const wchar_t* controlId, const std::wstring& event, const wchar_t* data,
                 wchar_t* answer);
    // The page registered under the name, or null.
    ILogicClass* FindPage(const std::wstring& name);

    std::unique_ptr<EmulationSettings> emulation_;
    std::unique_ptr<CopySettings> copy_;
    std::unique_ptr<IHostedSettingsPage> addressBook_;
    std::unique_ptr<EcoSettings> eco_;
    std::unique_ptr<GraphicSettings> graphic_;
    std::unique_ptr<invoiceSettings> invoice_;
    std::unique_ptr<LayoutSettings> layout_;
    std::unique_ptr<MachineSettings> machine_;
    std::unique_ptr<PaperSettings> paper_;
    std::unique_ptr<ScanSettings> scan_;
    std::unique_ptr<SoundSettings> sound_;
    std::unique_ptr<FaxSettings> fax_;
    std::unique_ptr<PrintInfo> printInfo_;
    std::unique_ptr<NetworkSettings> network_;
    std::vector<ILogicClass*> pages_; // the pages built here, in initialisation order

    QVR::DeviceIO::QVRDevice device_;
    std::atomic<IUIManager*> uiManager_{nullptr}; // read by the loading worker
    std::map<std::wstring, ILogicClass*> registry_;
    mutable std::mutex documentLock_;
    std::wstring document_ = L" ";
    std::atomic<bool> loadFailed_{false};
    std::atomic<int> busy_{0};
    std::unique_ptr<LoadingVisits> visits_; // the loading worker of the screen's visits
    std::atomic<float> xmlVersion_{0.0f};
    DependencyEngine engine_;
    std::mutex parseLock_;
    std::wstring parsedText_;
    std::shared_ptr<xmlDoc> parsed_;
    std::wstring wrappedText_;
    std::shared_ptr<const MsXmlWrapper> wrapped_;
    // Held while the document, the rules and the pages change: by the worker's load and by the
    // page events of the UI thread.
    std::recursive_mutex pageLock_;
};

} // namespace QVR::DevSett
