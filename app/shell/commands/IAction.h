// An executable action: registers itself with the command manager under its name while it lives.
#pragma once

#include <map>
#include <string>

class IAction {
public:
    virtual ~IAction() = default;
    // Runs the action with its parameters; false for an id that is not the action's own name.
    virtual bool execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params) = 0;
};
