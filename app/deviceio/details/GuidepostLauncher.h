// Opens the troubleshooting guide that fits the selected device's current status.
#pragma once

#include "plat/types.h"

#include <string>

class GuidepostLauncher {
public:
    // Whether the help guide has a troubleshooting guide for the model.
    bool IsGuideAvailable(const std::wstring& modelName);
    // Opens the guide page of the selected device's status; 1.
    int LaunchTroubleshooting(const wchar_t* data, wchar_t* result);
};
