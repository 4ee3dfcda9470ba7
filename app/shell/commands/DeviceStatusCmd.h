// Requirement check "DeviceStatus": the selected device's state or selection.
#pragma once

#include <string>

#include "commands/IReqCmd.h"

class DeviceStatusCmd : public IReqCmd {
public:
    // Registers the check as "DeviceStatus".
    DeviceStatusCmd();
    // Unregisters the check.
    ~DeviceStatusCmd() override;
    DeviceStatusCmd(const DeviceStatusCmd&) = delete;
    DeviceStatusCmd& operator=(const DeviceStatusCmd&) = delete;

    bool Check(std::wstring param) override;
};
