#include "commands/OpenDHtmlPopupCmd.h"

#include <vector>

#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "uimanager/IUIManagerServices.h"

const std::wstring OpenDHtmlPopupCmd::kName = L"OpenDHtmlPopup";

namespace {

// The size of the dialog's result buffer.

} // namespace

// Registers the action.
OpenDHtmlPopupCmd::OpenDHtmlPopupCmd() : RegisteredAction(kName) {}

// Shows the screen in the HTML popup dialog; true when the dialog answers 1.
bool OpenDHtmlPopupCmd::execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"OpenDHtmlPopupCmd::execute");
    const std::wstring* screenId = Param(params, L"screenid");
    if (!IsOwnId(actionId) || screenId == nullptr)
        return false;
    trace.Log(L"screen id = '" + *screenId + L"'.");
    std::wstring data = L"<dlgdata><screenid>" + *screenId + L"</screenid></dlgdata>";
    std::vector<wchar_t> result(IUIManager::kDialogResultChars, 0);
    bool confirmed =
        IUIManagerServices::Instance()->showModalDlg(L"DHTML_DLG", data.c_str(), result.data()) == 1;
    trace.LogReturnValue(confirmed ? L"TRUE" : L"FALSE");
    return confirmed;
}
