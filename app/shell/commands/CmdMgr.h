// The process-wide command manager: actions by lower-cased name, and the eight built-in actions it
// owns.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/IAction.h"
#include "commands/ICmdMgr.h"

class CmdMgr : public ICmdMgr {
public:
    // The manager, created with its built-in actions on first call.
    static CmdMgr* Instance();
    // Deletes the manager and its built-in actions.
    static void DeleteInstance();

    ~CmdMgr() override;
    CmdMgr(const CmdMgr&) = delete;
    CmdMgr& operator=(const CmdMgr&) = delete;

    void RegisterAction(std::wstring name, IAction* action) override;
    void UnRegisterAction(std::wstring name) override;
    bool execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params) override;
    // The action registered under the name, any case; null when none.
    IAction* FindAction(std::wstring name);

private:
    CmdMgr() = default;
    void RegisterBuiltinActions();

    std::vector<std::unique_ptr<IAction>> builtIns;
    std::map<std::wstring, IAction*> registry;
};
