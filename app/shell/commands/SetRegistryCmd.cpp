#include "commands/SetRegistryCmd.h"

#include <cwchar>

#include "commands/MacroParams.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/Registry.h"
#include "plat/text.h"

const std::wstring SetRegistryCmd::kName = L"SetRegistry";

// Registers the action.
SetRegistryCmd::SetRegistryCmd() : RegisteredAction(kName) {}

// Writes the text, or its leading number as a DWORD, into the existing key.
bool SetRegistryCmd::execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"SetRegistryCmd::execute");
    if (!IsOwnId(actionId))
        return false;
    MacroParams macros;
    if (const std::wstring* m = Param(params, L"macroparams"))
        macros.Parse(*m);
    const std::wstring* keyParam = Param(params, L"key");
    if (keyParam == nullptr)
        return false;
    std::wstring key;
    if (!macros.ExpandKeyPath(*keyParam, key)) {
        trace.Log(L"regKey refused: a device value would leave the key.");
        trace.LogReturnValue(L"false");
        return false;
    }
    trace.Log(L"regKey = '" + key + L"'.");
    const std::wstring* valueParam = Param(params, L"value");
    if (valueParam == nullptr)
        return false;
    std::wstring value = macros.Expand(*valueParam);
    trace.Log(L"value = '" + value + L"'.");
    const std::wstring* is32bitParam = Param(params, L"is32bit");
    bool is32bit = is32bitParam != nullptr && *is32bitParam == L"1";
    trace.Log(std::wstring(L"is32Bit = '") + (is32bit ? L"1" : L"0") + L"'.");
    const std::wstring* type = Param(params, L"type");
    bool written;
    if (type != nullptr && plat::toUpperAscii(*type) == L"REG_DWORD")
        written =
            Registry::WriteDWORD(key, static_cast<DWORD>(std::wcstol(value.c_str(), nullptr, 10)), is32bit);
    else
        written = Registry::WriteValue(key, value, is32bit);
    trace.LogReturnValue(written ? L"true" : L"false");
    return written;
}
