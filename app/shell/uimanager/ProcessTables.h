// The application's process-wide constants: registered message names, language lists and the
// fixed names and texts that its modules share. Read-only; ready before the first page event.
#pragma once

#include "plat/types.h"

namespace QVR::Tables {

// Registered messages.
inline constexpr const wchar_t* kTavSwitchToUACMode = L"TavSwitchToUACMode";
inline constexpr const wchar_t* kStartWexUninstall = L"StartWexUninstall";
// The window class of the device-task server that receives kTavSwitchToUACMode.
inline constexpr const wchar_t* kTavServerClass = L"Tav Server Class";

// The identifier of a registered message: the same name gives the same identifier in every
// program (0xC000 to 0xFFFF); 0 for an empty name.
UINT RegisterWindowMessageW(const wchar_t* name);

// Language lists; a language id is looked up in them as a substring.
inline constexpr const wchar_t* kRightToLeftLanguages = L"ab;hb;AB;HB";
inline constexpr const wchar_t* kLongStringLanguages =
    L"ru;cz;sw;fi;pt;el;nr;fn;po;sp;hb;tk;ab;el;gr;it;dt;bp;dn;hu;RU;SW;FI;PT;EL;CZ;NR;FN;PO;SP;HB;TK;AB;EL;"
    L"GR;IT;"
    L"DT;BP;DN;HU;uk;UK";
inline constexpr const wchar_t* kMediumStringLanguages = L"";

// The command manager's built-in actions.
inline constexpr const wchar_t* kActionMethodInvoke = L"MethodInvoke";
inline constexpr const wchar_t* kActionNavigate = L"Navigate";
inline constexpr const wchar_t* kActionNavigateWithParam = L"NavigateWithParam";
inline constexpr const wchar_t* kActionOpenDHtmlPopup = L"OpenDHtmlPopup";
inline constexpr const wchar_t* kActionRADor = L"RADor";
inline constexpr const wchar_t* kActionSetRegistry = L"SetRegistry";
inline constexpr const wchar_t* kActionShellExecute = L"ShellExecute";
inline constexpr const wchar_t* kActionUpdateStatus = L"UpdateStatus";

// The path resolvers.
inline constexpr const wchar_t* kPathComposite = L"CompositePath";
inline constexpr const wchar_t* kPathIni = L"IniPath";
inline constexpr const wchar_t* kPathReg = L"RegPath";

// Macro brackets of action parameters, and the plain bracket pair of the readers.
inline constexpr const wchar_t* kMacroOpen = L"^[";
inline constexpr const wchar_t* kMacroClose = L"]^";
inline constexpr const wchar_t* kBracketOpen = L"[";
inline constexpr const wchar_t* kBracketClose = L"]";

// An empty row of the address-book CSV export: 24 commas and CR LF, 8-bit text.
inline constexpr const char* kEmptyCsvRow = ",,,,,,,,,,,,,,,,,,,,,,,,\r\n";

// Field names of the status decoder.
inline constexpr const wchar_t* kStatusField = L"Status";
inline constexpr const wchar_t* kMaskField = L"Mask";

// Keywords of the settings pages' dependency rules.
inline constexpr const wchar_t* kDepConstraint = L"Constraint";
inline constexpr const wchar_t* kDepReverseConstraint = L"Reverse_Constraint";
inline constexpr const wchar_t* kDepCondition = L"Condition";
inline constexpr const wchar_t* kDepValue = L"Value";
inline constexpr const wchar_t* kDepDisable = L"Disable";
inline constexpr const wchar_t* kDepEnable = L"Enable";
inline constexpr const wchar_t* kDepHide = L"Hide";
inline constexpr const wchar_t* kDepShow = L"Show";
inline constexpr const wchar_t* kDepSwapRange = L"SwapRange";

// The style sheet of the solution settings.
inline constexpr const wchar_t* kSolutionSettingsXslt = L"SolutionSettings.xslt";

// The calendar control's date range.
struct CalendarDate {
    int year;
    int month;
    int day;
};
inline constexpr CalendarDate kCalendarFirstDate{100, 1, 1};
inline constexpr CalendarDate kCalendarLastDate{9999, 12, 31};

// Toolbar image sizes.
struct IconSize {
    int width;
    int height;
};
inline constexpr IconSize kSmallIcon{16, 15};
inline constexpr IconSize kLargeIcon{24, 24};

} // namespace QVR::Tables
