#include "pluginframe/PluginFrame.h"

#include <cwchar>
#include <exception>

#include "common/FunctionTrace.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "pluginframe/PluginModule.h"
#include "uimanager/IUIManager.h"

namespace {

// Copies text and terminator when they fit the size.
bool copyFitting(wchar_t* buffer, std::size_t size, const std::wstring& text)
{
    if (buffer == nullptr || text.size() >= size)
        return false;
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// The text of the exception being handled.
std::wstring currentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return plat::fromUtf8(e.what());
    } catch (...) {
        return L"an exception of an unknown type";
    }
}

} // namespace

namespace PluginFrame {

// Lowered with the C rule for A to Z only, whatever the locale.
std::wstring EventKey(const wchar_t* controlId, const wchar_t* eventName)
{
    return plat::toLowerAscii(std::wstring(controlId ? controlId : L"") + L"." +
                              (eventName ? eventName : L""));
}

// The answer when it fits, else an empty one.
bool CopyAnswer(wchar_t* buffer, const std::wstring& text)
{
    if (copyFitting(buffer, kAnswerChars, text))
        return true;
    if (buffer != nullptr) {
        buffer[0] = 0;
        plat::trace(L"PluginFrame: an answer of " + std::to_wstring(text.size()) +
                    L" characters does not fit");
    }
    return false;
}

// The path when it fits.
bool CopyPagePath(wchar_t* buffer, const std::wstring& path)
{
    if (copyFitting(buffer, kPagePathChars, path))
        return true;
    plat::trace(L"PluginFrame: a page path of " + std::to_wstring(path.size()) + L" characters does not fit");
    return false;
}

// Trace, key, handler, answer; 1 whether or not a handler ran.
int RunEvent(const std::wstring& className, bool traceIds, const wchar_t* controlId, const wchar_t* eventName,
             const wchar_t* data, wchar_t* answer, const EventRunner& run)
{
    FunctionTrace trace(PluginModule::Logger(), PluginModule::Component(), className + L"::OnEvent");
    if (traceIds)
        trace.Log(L"szControlId=" + std::wstring(controlId ? controlId : L"") + L", szEventName = " +
                  (eventName ? eventName : L""));
    const std::wstring key = EventKey(controlId, eventName);
    std::wstring text = data ? data : L"";
    std::wstring reply;
    bool ran = false;
    Guarded(className + L"::OnEvent " + key, [&] { ran = run(key, text, reply); });
    plat::wipeSecret(text);
    if (ran)
        CopyAnswer(answer, reply);
    plat::wipeSecret(reply);
    return 1;
}

// The work, its exception traced (without the data, which may hold secrets).
bool Guarded(const std::wstring& where, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (...) {
        const std::wstring what = currentException();
        plat::trace(where + L": stopped " + what);
        FunctionTrace trace(PluginModule::Logger(), PluginModule::Component(), where);
        trace.Log(L"stopped " + what);
        return false;
    }
}

// One BSTR argument in, the answer cleared.
void CallScript(IUIManager* manager, const wchar_t* function, const std::wstring& argument,
                const wchar_t* screenId)
{
    if (manager == nullptr)
        return;
    VARIANT arg;
    arg.vt = VT_BSTR;
    arg.bstrVal = ::SysAllocString(argument.c_str());
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT answer;
    ::VariantInit(&answer);
    manager->callJavaScript(function, &params, &answer, screenId);
    ::VariantClear(&answer);
    ::VariantClear(&arg);
}

} // namespace PluginFrame
