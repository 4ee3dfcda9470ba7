// The "NavigateWithParam" action: shows a screen, handing it a navigate-parameters document.
#pragma once

#include "commands/RegisteredAction.h"

class NavigateWithParamCmd : public RegisteredAction {
public:
    // Registers the action as "NavigateWithParam".
    NavigateWithParamCmd();

    bool execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params) override;

    static const std::wstring kName;
};
