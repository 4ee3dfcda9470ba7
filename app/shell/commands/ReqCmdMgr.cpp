#include "commands/ReqCmdMgr.h"

#include <atomic>
#include <mutex>

#include "commands/CheckVersionCmd.h"
#include "commands/DeviceCapsCmd.h"
#include "commands/DeviceStatusCmd.h"
#include "commands/DeviceTypeCmd.h"
#include "commands/FileExistsCmd.h"
#include "commands/ModuleAvailableCmd.h"
#include "commands/RegistryKeyExistCmd.h"
#include "commands/UserModeCmd.h"
#include "common/StringUtil.h"

namespace {

std::atomic<ReqCmdMgr*> g_instance{nullptr};
std::mutex g_instanceLock;

// The name as the registry keys it.
std::wstring keyOf(std::wstring name)
{
    StringUtil::ToLower(name);
    return name;
}

} // namespace

// The registry; the built-in checks are made after the pointer is stored, so they find it.
ReqCmdMgr* ReqCmdMgr::Instance()
{
    ReqCmdMgr* p = g_instance.load(std::memory_order_acquire);
    if (p != nullptr)
        return p;
    std::lock_guard<std::mutex> hold(g_instanceLock);
    p = g_instance.load(std::memory_order_relaxed);
    if (p == nullptr) {
        p = new ReqCmdMgr();
        g_instance.store(p, std::memory_order_release);
        p->CreateBuiltIns();
    }
    return p;
}

// Deletes the registry under its lock.
void ReqCmdMgr::DeleteInstance()
{
    std::lock_guard<std::mutex> hold(g_instanceLock);
    delete g_instance.load(std::memory_order_relaxed);
    g_instance.store(nullptr, std::memory_order_release);
}

// The eight checks in their fixed order; each registers itself.
void ReqCmdMgr::CreateBuiltIns()
{
    builtIns_.push_back(std::make_unique<RegistryKeyExistCmd>());
    builtIns_.push_back(std::make_unique<DeviceCapsCmd>());
    builtIns_.push_back(std::make_unique<DeviceTypeCmd>());
    builtIns_.push_back(std::make_unique<DeviceStatusCmd>());
    builtIns_.push_back(std::make_unique<UserModeCmd>());
    builtIns_.push_back(std::make_unique<ModuleAvailableCmd>());
    builtIns_.push_back(std::make_unique<FileExistsCmd>());
    builtIns_.push_back(std::make_unique<CheckVersionCmd>());
}

// Deletes the built-in checks in creation order (each unregisters itself).
ReqCmdMgr::~ReqCmdMgr()
{
    for (auto& check : builtIns_)
        check.reset();
    builtIns_.clear();
}

// Files the check under the lower-cased name.
void ReqCmdMgr::RegisterReqCmd(std::wstring name, IReqCmd* check)
{
    registry_[keyOf(std::move(name))] = check;
}

// Removes the check under the lower-cased name.
void ReqCmdMgr::UnRegisterReqCmd(std::wstring name)
{
    registry_.erase(keyOf(std::move(name)));
}

// The check under the lower-cased name.
IReqCmd* ReqCmdMgr::FindReqCmd(std::wstring name)
{
    auto it = registry_.find(keyOf(std::move(name)));
    return it != registry_.end() ? it->second : nullptr;
}

// Runs the requirements in order; an unknown type keeps the running result.
bool ReqCmdMgr::Evaluate(ReqrMnts* list)
{
    bool result = true;
    if (list == nullptr)
        return result;
    for (const auto& item : list->GetItems()) {
        if (IReqCmd* check = FindReqCmd(item->GetType()))
            result = check->Check(item->GetParam()) != item->GetInvert();
        if (keyOf(item->GetOperator()) == L"or" && result)
            return true;
        if (!result)
            return false;
    }
    return result;
}
