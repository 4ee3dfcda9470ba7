// The manager's notification options as the registry keeps them: per model in the model's key, once
// more in the product key, and the live update's schedule.
#pragma once

#include <string>

#include "plat/types.h"

namespace oldwatch {

class COptionValue {
public:
    // Loads the values of the model key and the product key; `Loaded` tells whether all were read.
    COptionValue(const std::wstring& modelKey, const std::wstring& productKey);

    bool Loaded() const { return m_loaded; }
    DWORD GetPanelType() const { return m_panelType; }
    DWORD GetNotifyJobFinish() const { return m_notifyJobFinish; }
    DWORD GetNotifyError() const { return m_notifyError; }
    DWORD GetPollingInterval() const { return m_pollingInterval; }
    DWORD GetLaunchJobMonitor() const { return m_launchJobMonitor; }
    DWORD GetNovrelEnabled() const { return m_novrelEnabled; }
    const std::wstring& GetNovrel() const { return m_novrel; }
    DWORD GetNotifyBalloonShow() const { return m_notifyBalloonShow; }
    DWORD GetProductLaunchJobMonitor() const { return m_productLaunchJobMonitor; }

private:
    bool Load(const std::wstring& modelKey, const std::wstring& productKey);

    DWORD m_panelType = 0;
    DWORD m_notifyJobFinish = 0;
    DWORD m_notifyError = 0;
    DWORD m_pollingInterval = 0;
    DWORD m_launchJobMonitor = 0;
    DWORD m_novrelEnabled = 0;
    std::wstring m_novrel;
    DWORD m_notifyBalloonShow = 0;
    DWORD m_productLaunchJobMonitor = 0;
    bool m_loaded = false;
};

} // namespace oldwatch
