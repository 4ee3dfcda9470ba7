// The "SetRegistry" action: writes a value of an existing registry key.
#pragma once

#include "commands/RegisteredAction.h"

class SetRegistryCmd : public RegisteredAction {
public:
    // Registers the action as "SetRegistry".
    SetRegistryCmd();

    bool execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params) override;

    static const std::wstring kName;
};
