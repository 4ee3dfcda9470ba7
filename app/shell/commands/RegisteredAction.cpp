#include "commands/RegisteredAction.h"

#include "commands/CmdMgr.h"
#include "plat/text.h"

// Registers under the name; the manager being created already answers Instance.
RegisteredAction::RegisteredAction(const std::wstring& name) : name_(name)
{
    CmdMgr::Instance()->RegisterAction(name_, this);
}

// Unregisters under the same name.
RegisteredAction::~RegisteredAction()
{
    CmdMgr::Instance()->UnRegisterAction(name_);
}

// Compares without regard to case.
bool RegisteredAction::IsOwnId(const std::wstring& actionId) const
{
    return plat::toLowerAscii(actionId) == plat::toLowerAscii(name_);
}

// The value stored under the exact name.
const std::wstring* RegisteredAction::Param(const std::map<std::wstring, std::wstring>* params,
                                            const wchar_t* name)
{
    if (params == nullptr)
        return nullptr;
    auto it = params->find(name);
    return it != params->end() ? &it->second : nullptr;
}
