// The stand-ins of the Lumora pages and engines, created by class id once registered. A page is a
// child window of its site's window showing its title; it answers the commands its test set gives
// and records every call. An engine is a bag of named values that lists their names and notifies
// the sinks advised to it when a test says so, and of every write of the hint state base.tool.
#pragma once

#include "lumora/interfaces.h"

#include <map>
#include <string>
#include <vector>

namespace lumora::standin {

struct PageAnswers {
    std::wstring title; // also its base.title
    std::wstring label; // its base.label, when not empty
    std::map<ULONG, DWORD> status;             // QueryStatus flags by command; others left as given
    std::map<ULONG, std::wstring> names;       // name texts by command
    std::map<ULONG, std::wstring> statusTexts; // status texts by command
    std::map<ULONG, HRESULT> exec;             // Exec answers; others OLECMDERR_E_NOTSUPPORTED
};

// Registers the four page classes, the two engines, the theme and the message service in the process's class table; false when
// one of them was registered already.
bool RegisterClasses();
void UnregisterClasses();

// What a page class answers; the test sets it before the page is made.
PageAnswers& Answers(REFCLSID page);
// Every call in order, as "<class> <call>": "Scan SetSite", "Scan Load scan", "Scan style 2",
// "Scan Exec 2004", "Scan Update 1", "Scan SetSite null", "ScanEngine Exec 2204" ...
std::vector<std::wstring>& Calls();
// Forgets the answers, the calls and the engines made.
void Reset();

// The last engine made of a class (null before).
ComPtr<IPropertyBag> Engine(REFCLSID engine);
// What the theme service's "Colors" answers (0x00BBGGRR); its calls are recorded as
// "Theme Window", "Theme Themes 1" (the index), "Theme Colors 15".
void SetThemeColour(ULONG colour);

// What the message service's "DoMessage" answers; it records "Message <type> <text>" and writes
// the answer through its by-reference argument when that points somewhere.
void SetMessageAnswer(LONG answer);

// Calls each advised sink's ILumoNotify::Notify(component, key, value).
HRESULT FireNotify(REFCLSID engine, REFGUID component, const std::wstring& key, VARIANT* value);

} // namespace lumora::standin
