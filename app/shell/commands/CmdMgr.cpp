#include "commands/CmdMgr.h"

#include <atomic>
#include <mutex>

#include "commands/MethodInvokeCmd.h"
#include "commands/NavigateCmd.h"
#include "commands/NavigateWithParamCmd.h"
#include "commands/OpenDHtmlPopupCmd.h"
#include "commands/RADorCmd.h"
#include "commands/SetRegistryCmd.h"
#include "commands/ShellExecuteCmd.h"
#include "commands/UpdateStatusCmd.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "plat/text.h"

namespace {

std::atomic<CmdMgr*> g_cmdMgr{nullptr};
std::mutex g_cmdMgrLock;

} // namespace

// Creates the manager and its built-ins under the lock on first call.
CmdMgr* CmdMgr::Instance()
{
    if (g_cmdMgr.load() == nullptr) {
        std::lock_guard<std::mutex> l(g_cmdMgrLock);
        if (g_cmdMgr.load() == nullptr) {
            g_cmdMgr.store(new CmdMgr());
            g_cmdMgr.load()->RegisterBuiltinActions();
        }
    }
    return g_cmdMgr.load();
}

// Deletes the manager under the lock.
void CmdMgr::DeleteInstance()
{
    std::lock_guard<std::mutex> l(g_cmdMgrLock);
    CmdMgr* mgr = g_cmdMgr.load();
    if (mgr == nullptr)
        return;
    delete mgr;
    g_cmdMgr.store(nullptr);
}

// Creates the eight built-in actions; each registers itself.
void CmdMgr::RegisterBuiltinActions()
{
    builtIns.push_back(std::make_unique<ShellExecuteCmd>());
    builtIns.push_back(std::make_unique<NavigateCmd>());
    builtIns.push_back(std::make_unique<SetRegistryCmd>());
    builtIns.push_back(std::make_unique<OpenDHtmlPopupCmd>());
    builtIns.push_back(std::make_unique<RADorCmd>());
    builtIns.push_back(std::make_unique<NavigateWithParamCmd>());
    builtIns.push_back(std::make_unique<UpdateStatusCmd>());
    builtIns.push_back(std::make_unique<MethodInvokeCmd>());
}

// Deletes the built-ins (they unregister themselves while the manager is still reachable).
CmdMgr::~CmdMgr()
{
    builtIns.clear();
    registry.clear();
}

// Files the action under the lower-cased name, replacing an earlier one.
void CmdMgr::RegisterAction(std::wstring name, IAction* action)
{
    registry[plat::toLowerAscii(name)] = action;
}

// Removes the entry under the lower-cased name.
void CmdMgr::UnRegisterAction(std::wstring name)
{
    registry.erase(plat::toLowerAscii(name));
}

// Walks the registry comparing names without regard to case.
IAction* CmdMgr::FindAction(std::wstring name)
{
    std::wstring key = plat::toLowerAscii(name);
    for (auto& [registered, action] : registry)
        if (plat::toLowerAscii(registered) == key)
            return action;
    return nullptr;
}

// Runs the action registered under the id; false when none is.
bool CmdMgr::execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"CmdMgr::execute");
    trace.Log(L"actionId = '" + actionId + L"'.");
    IAction* action = FindAction(actionId);
    return action != nullptr && action->execute(actionId, params);
}
