// The process-wide registry of requirement checks, keyed by lower-cased name, which evaluates
// requirement lists. It owns the eight built-in checks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ReqrMnts.h"
#include "commands/IReqCmd.h"

class ReqCmdMgr {
public:
    // The registry, created with its built-in checks on first call.
    static ReqCmdMgr* Instance();
    // Deletes the registry and its built-in checks.
    static void DeleteInstance();

    ~ReqCmdMgr();
    ReqCmdMgr(const ReqCmdMgr&) = delete;
    ReqCmdMgr& operator=(const ReqCmdMgr&) = delete;

    // Files the check under the lower-cased name, replacing an earlier one.
    void RegisterReqCmd(std::wstring name, IReqCmd* check);
    // Removes the check under the lower-cased name.
    void UnRegisterReqCmd(std::wstring name);
    // The check under the lower-cased name; null when none.
    IReqCmd* FindReqCmd(std::wstring name);
    // Whether the list holds: a failure ends it false, a success marked "or" ends it true.
    bool Evaluate(ReqrMnts* list);

private:
    ReqCmdMgr() = default;
    void CreateBuiltIns();

    std::vector<std::unique_ptr<IReqCmd>> builtIns_;
    std::map<std::wstring, IReqCmd*> registry_;
};
