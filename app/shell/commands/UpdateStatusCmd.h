// The "UpdateStatus" action: asks the main window to refresh the status display.
#pragma once

#include "commands/RegisteredAction.h"

class UpdateStatusCmd : public RegisteredAction {
public:
    // Registers the action as "UpdateStatus".
    UpdateStatusCmd();

    bool execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params) override;

    static const std::wstring kName;
};
