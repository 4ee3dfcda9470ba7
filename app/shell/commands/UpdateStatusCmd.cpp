#include "commands/UpdateStatusCmd.h"

#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "uimanager/IUIManagerServices.h"

const std::wstring UpdateStatusCmd::kName = L"UpdateStatus";

// Registers the action.
UpdateStatusCmd::UpdateStatusCmd() : RegisteredAction(kName) {}

// Asks the main window to refresh the selected device's status.
bool UpdateStatusCmd::execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params)
{
    (void)params;
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UpdateStatusCmd::execute");
    if (!IsOwnId(actionId))
        return false;
    IUIManagerServices::Instance()->NotifyMainWindowStatus(false);
    trace.LogReturnValue(L"TRUE");
    return true;
}
