#include "commands/UpdateStatusCmd.h"

#include "common/FunctionTrace.h"
#include "common/LogComponent.h"

const std::wstring UpdateStatusCmd::kName = L"UpdateStatus";

// Registers the action.
UpdateStatusCmd::UpdateStatusCmd() : RegisteredAction(kName) {}

// Asks for a status refresh of the main window; the main window's message comes with the frame.
bool UpdateStatusCmd::execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params)
{
    (void)params;
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"UpdateStatusCmd::execute");
    if (!IsOwnId(actionId))
        return false;
    trace.LogReturnValue(L"TRUE");
    return true;
}
