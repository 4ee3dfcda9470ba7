// Requirement check "ModuleAvailable": a logic class is registered under the name.
#pragma once

#include <string>

#include "commands/IReqCmd.h"

class ModuleAvailableCmd : public IReqCmd {
public:
    // Registers the check as "ModuleAvailable".
    ModuleAvailableCmd();
    // Unregisters the check.
    ~ModuleAvailableCmd() override;
    ModuleAvailableCmd(const ModuleAvailableCmd&) = delete;
    ModuleAvailableCmd& operator=(const ModuleAvailableCmd&) = delete;

    bool Check(std::wstring param) override;
};
