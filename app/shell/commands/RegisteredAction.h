// The common part of the built-in actions: registration under the action's name while the object
// lives, the id check and parameter lookup.
#pragma once

#include <map>
#include <string>

#include "commands/IAction.h"

class RegisteredAction : public IAction {
public:
    // Registers the action under the name with the command manager.
    explicit RegisteredAction(const std::wstring& name);
    // Unregisters the action.
    ~RegisteredAction() override;
    RegisteredAction(const RegisteredAction&) = delete;
    RegisteredAction& operator=(const RegisteredAction&) = delete;

protected:
    // Whether the id is the action's own name, any case.
    bool IsOwnId(const std::wstring& actionId) const;
    // The parameter's value; null when the map lacks it.
    static const std::wstring* Param(const std::map<std::wstring, std::wstring>* params, const wchar_t* name);

private:
    const std::wstring& name_;
};
