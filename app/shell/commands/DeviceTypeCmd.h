// Requirement check "DeviceType": the selected device is of a kind (USB, network, IPv6, legacy, spooler).
#pragma once

#include <string>

#include "commands/IReqCmd.h"

class DeviceTypeCmd : public IReqCmd {
public:
    // Registers the check as "DeviceType".
    DeviceTypeCmd();
    // Unregisters the check.
    ~DeviceTypeCmd() override;
    DeviceTypeCmd(const DeviceTypeCmd&) = delete;
    DeviceTypeCmd& operator=(const DeviceTypeCmd&) = delete;

    bool Check(std::wstring param) override;
};
