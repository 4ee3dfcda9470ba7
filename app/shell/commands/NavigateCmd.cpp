#include "commands/NavigateCmd.h"

#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "uimanager/IUIManagerServices.h"

const std::wstring NavigateCmd::kName = L"Navigate";

namespace {

// The size of the page buffer the screen's logic class writes its URL into.
constexpr std::size_t kPageChars = 260;

} // namespace

// Registers the action.
NavigateCmd::NavigateCmd() : RegisteredAction(kName) {}

// Asks the screen's logic class for its URL and shows it.
bool NavigateCmd::execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"NavigateCmd::execute");
    const std::wstring* screenId = Param(params, L"screenid");
    if (!IsOwnId(actionId) || screenId == nullptr)
        return false;
    trace.Log(L"screen id = '" + *screenId + L"'.");
    wchar_t page[kPageChars] = {};
    IUIManagerServices* ui = IUIManagerServices::Instance();
    bool shown = ui->initializeScreen(screenId->c_str(), page) == 1 && page[0] != L'\0' &&
                 (page[kPageChars - 1] = L'\0', ui->NaviageToUrl(page) == 1);
    trace.LogReturnValue(shown ? L"TRUE" : L"FALSE");
    return shown;
}
