#include "commands/NavigateWithParamCmd.h"

#include <cwchar>

#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/XmlText.h"
#include "uimanager/IUIManagerServices.h"

const std::wstring NavigateWithParamCmd::kName = L"NavigateWithParam";

namespace {

// The size of the buffer that carries the parameters in and the URL out.
constexpr std::size_t kParamChars = 1024;

// Whether an entity or character reference starts at pos.
bool isReference(const std::wstring& text, std::size_t pos)
{
    static const wchar_t* const named[] = {L"&amp;", L"&lt;", L"&gt;", L"&quot;", L"&apos;"};
    for (const wchar_t* n : named)
        if (text.compare(pos, std::wcslen(n), n) == 0)
            return true;
    if (text.compare(pos, 2, L"&#") != 0)
        return false;
    std::size_t semi = text.find(L';', pos);
    return semi != std::wstring::npos && semi > pos + 2 && semi - pos <= 10;
}

// The value as element content: markup characters and lone ampersands escaped, references kept.
std::wstring escapeContent(const std::wstring& value)
{
    std::wstring out;
    std::size_t from = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != L'&' || !isReference(value, i))
            continue;
        const std::size_t end = value.find(L';', i) + 1;
        out += XmlText::Escape(value.substr(from, i - from)) + value.substr(i, end - i);
        from = end;
        i = end - 1;
    }
    return out + XmlText::Escape(value.substr(from));
}

// "<name>value</name>" for a value that is not empty.
std::wstring element(const wchar_t* name, const std::wstring* value)
{
    if (value == nullptr || value->empty())
        return {};
    return std::wstring(L"<") + name + L">" + escapeContent(*value) + L"</" + name + L">";
}

} // namespace

// Registers the action.
NavigateWithParamCmd::NavigateWithParamCmd() : RegisteredAction(kName) {}

// Hands the screen its navigate-parameters document and shows the URL it answers with.
bool NavigateWithParamCmd::execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"NavigateWithParamCmd::execute");
    const std::wstring* screenId = Param(params, L"screenid");
    if (!IsOwnId(actionId) || screenId == nullptr)
        return false;
    const std::wstring* extra = Param(params, L"params");
    std::wstring text = L"<navigateparams>" + element(L"title", Param(params, L"title")) +
                        element(L"content", Param(params, L"content")) +
                        element(L"button", Param(params, L"button")) + (extra ? *extra : std::wstring()) +
                        L"</navigateparams>";
    trace.Log(L"naviagateParams = '" + text + L"'.");
    if (text.size() >= kParamChars) {
        trace.LogReturnValue(L"FALSE");
        return false;
    }
    wchar_t buffer[kParamChars] = {};
    text.copy(buffer, text.size());
    IUIManagerServices* ui = IUIManagerServices::Instance();
    bool shown = ui->initializeScreen(screenId->c_str(), buffer) == 1 &&
                 (buffer[kParamChars - 1] = L'\0', buffer[0] != L'\0') && ui->NaviageToUrl(buffer) == 1;
    trace.LogReturnValue(shown ? L"TRUE" : L"FALSE");
    return shown;
}
