// The "MethodInvoke" action: sends an event to a screen's logic class and reports its answer.
#pragma once

#include "commands/RegisteredAction.h"

class MethodInvokeCmd : public RegisteredAction {
public:
    // Registers the action as "MethodInvoke".
    MethodInvokeCmd();

    bool execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params) override;

    static const std::wstring kName;
};
