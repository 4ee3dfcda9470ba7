#include "commands/MethodInvokeCmd.h"

#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "plat/text.h"
#include "uimanager/IUIManagerServices.h"

const std::wstring MethodInvokeCmd::kName = L"MethodInvoke";

namespace {

// The size of the answer buffer.
constexpr std::size_t kAnswerChars = 260;

} // namespace

// Registers the action.
MethodInvokeCmd::MethodInvokeCmd() : RegisteredAction(kName) {}

// Sends the method as an event to the logic class; true when it answers "true" in any case.
bool MethodInvokeCmd::execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"MethodInvokeCmd::execute");
    if (!IsOwnId(actionId))
        return false;
    const std::wstring* logicClass = Param(params, L"logicclass");
    const std::wstring* method = Param(params, L"methodname");
    if (logicClass == nullptr || method == nullptr || logicClass->empty() || method->empty())
        return false;
    wchar_t answer[kAnswerChars] = {};
    IUIManagerServices::Instance()->onExternalEvent(logicClass->c_str(), method->c_str(), L"", answer);
    answer[kAnswerChars - 1] = L'\0';
    return plat::toLowerAscii(std::wstring_view(answer)) == L"true";
}
