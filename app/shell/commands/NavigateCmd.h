// The "Navigate" action: shows the screen `screenid` in the main view.
#pragma once

#include "commands/RegisteredAction.h"

class NavigateCmd : public RegisteredAction {
public:
    // Registers the action as "Navigate".
    NavigateCmd();

    bool execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params) override;

    static const std::wstring kName;
};
