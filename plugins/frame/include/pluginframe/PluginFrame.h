// What every plug-in's logic classes share: the lower-cased event key, the run of one page event
// (traced, with any exception stopped there) and the copying of answers and page paths into the
// UI manager's buffers.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "uimanager/Dispatch.h"

class IUIManager;

// The plug-in library's exports: C linkage, the only names the library shows.
#define QVR_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace PluginFrame {

// The answer buffer of a page event, the terminating zero included.
inline constexpr std::size_t kAnswerChars = Dispatch::kResultChars;
// The page-path buffer of initializeScreen, the terminating zero included.
inline constexpr std::size_t kPagePathChars = 260;

// The control id, "." and the event name, with A to Z lowered and nothing else; a null part is empty.
std::wstring EventKey(const wchar_t* controlId, const wchar_t* eventName);

// Copies the answer with its terminator; an answer that does not fit leaves the buffer empty.
// False when it did not fit or there is no buffer.
bool CopyAnswer(wchar_t* buffer, const std::wstring& text);
// Copies a page path with its terminator; false, with the buffer untouched, when it does not fit.
bool CopyPagePath(wchar_t* buffer, const std::wstring& path);

// Finds and runs the handler of a key: false when no handler stands under it.
using EventRunner =
    std::function<bool(const std::wstring& key, const std::wstring& data, std::wstring& answer)>;
// One page event for the class: a trace named "<class>::OnEvent" (with the ids when traceIds), the
// key, the handler run with the data (null is empty), the answer copied when one ran. An exception
// from the handler stops here and is traced. Always 1.
int RunEvent(const std::wstring& className, bool traceIds, const wchar_t* controlId, const wchar_t* eventName,
             const wchar_t* data, wchar_t* answer, const EventRunner& run);

// Runs the work with any exception stopped and traced under the name; false when one was.
bool Guarded(const std::wstring& where, const std::function<void()>& work);

// Calls a script function of the screen's page with one text argument; the page's answer is dropped.
void CallScript(IUIManager* manager, const wchar_t* function, const std::wstring& argument,
                const wchar_t* screenId);

} // namespace PluginFrame
