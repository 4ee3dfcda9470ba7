#include "commands/OpenDHtmlPopupCmd.h"

#include "UIManager.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"

const std::wstring OpenDHtmlPopupCmd::kName = L"OpenDHtmlPopup";

namespace {

// The size of the dialog's result buffer.
constexpr std::size_t kResultChars = 260;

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
    wchar_t result[kResultChars] = {};
    bool confirmed = UIManager::Instance()->showModalDlg(L"DHTML_DLG", data.c_str(), result) == 1;
    trace.LogReturnValue(confirmed ? L"TRUE" : L"FALSE");
    return confirmed;
}
