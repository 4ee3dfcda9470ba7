// Requirement check "DeviceCaps": a capability flag of the selected device is 1.
#pragma once

#include <string>

#include "commands/IReqCmd.h"

class DeviceCapsCmd : public IReqCmd {
public:
    // Registers the check as "DeviceCaps".
    DeviceCapsCmd();
    // Unregisters the check.
    ~DeviceCapsCmd() override;
    DeviceCapsCmd(const DeviceCapsCmd&) = delete;
    DeviceCapsCmd& operator=(const DeviceCapsCmd&) = delete;

    bool Check(std::wstring param) override;
};
