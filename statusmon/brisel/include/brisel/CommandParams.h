// The launch values of the status monitor's command line: "/Key:" segments after the program path,
// read once on the main thread before any window exists.
#pragma once

#include <string>

extern std::wstring g_strPrinterName;
extern std::wstring g_strPortName;
extern std::wstring g_strModelName;
extern std::wstring g_strLang;
extern std::wstring g_strByUser;
extern std::wstring g_strServerName;
extern std::wstring g_strWebTS;
extern std::wstring g_strOEMName;
extern std::wstring g_strNoLiveUpdate;

// The process's whole command line (the program path and its arguments joined by blanks).
void SetProcessCommandLine(const std::wstring& commandLine);
const std::wstring& GetProcessCommandLine();

// Fills the launch globals from the process's command line; 1 when printer, port, model and
// language are all given, else 0 (the globals then stay empty).
int ParseCommandParams(const std::wstring& lpstrCmdLine);
// Empties every launch global.
void ClearCommandParams();
