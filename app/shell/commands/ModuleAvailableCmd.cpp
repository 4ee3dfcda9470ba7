#include "commands/ModuleAvailableCmd.h"

#include "commands/ReqCmdMgr.h"
#include "common/StringUtil.h"
#include "uimanager/IUIManagerServices.h"

// Registers the check as "ModuleAvailable".
ModuleAvailableCmd::ModuleAvailableCmd()
{
    ReqCmdMgr::Instance()->RegisterReqCmd(L"ModuleAvailable", this);
}

// Unregisters the check.
ModuleAvailableCmd::~ModuleAvailableCmd()
{
    ReqCmdMgr::Instance()->UnRegisterReqCmd(L"ModuleAvailable");
}

// Whether the UI manager holds a logic class under the lower-cased name.
bool ModuleAvailableCmd::Check(std::wstring param)
{
    StringUtil::ToLower(param);
    return IUIManagerServices::Instance()->checkAvailbleLogicClass(param);
}
