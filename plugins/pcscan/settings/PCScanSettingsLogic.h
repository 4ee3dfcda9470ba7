// The logic of the scan-to-PC settings screens: the main page of the selected device's scan
// profiles, built once per device into the user's UIScripts folder and kept until an event makes it
// stale, and the save-location, application-parameter and format-option pages.
#pragma once

#include <mutex>
#include <string>

#include "PCScanPageCache.h"
#include "pluginframe/PluginLogicClass.h"

class DeviceData;

class PCScanSettingsLogic : public PluginLogicClass<PCScanSettingsLogic> {
public:
    // The cache waits at most `bound`, running the pump meanwhile.
    explicit PCScanSettingsLogic(std::chrono::milliseconds bound = std::chrono::seconds(60),
                                 std::function<void()> pump = {});

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    // Hands the page the configuration document through its LoadFromXml.
    int OnShow(const wchar_t* data, wchar_t* result) override;

    // "ResetPrefetch": a page built for another device than the selected one is stale.
    void OnResetPrefetch(std::wstring data, std::wstring& answer);

    // Builds and writes the main page document; false, nothing written, when it cannot be built.
    bool GetUIXml(bool temporary, bool translate);

    // The text by which the plug-in names a device: the port of a USB device, else its host name
    // when it is shown by that, else its address.
    static std::wstring DeviceKey(const DeviceData& device);

    PCScanPageCache& PageCache() { return pageCache_; }
    const std::wstring& MainPagePath() const { return mainPagePath_; }

private:
    // Prepares the profile manager for the selected device and writes its page.
    bool BuildMainPage();

    PCScanPageCache pageCache_;
    std::recursive_mutex lock_; // the manager, the page file and the members below
    std::wstring prefetchedPrinterName_;
    std::wstring mainPagePath_;
    std::wstring tempPageParams_;
    std::wstring lastActivationResult_ = L"TRUE";
};
