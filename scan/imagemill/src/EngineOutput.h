// What an engine reads from a script run: the result values ("#RES#" lines), the error lines
// ("Error:" lines) and error values ("#ERR#" after "Error:"), and the HRESULT and message they
// stand for; with the script pieces the engines fill in (placeholders, file-list tables).
#pragma once

#include "plat/types.h"

#include <string>
#include <vector>

namespace imagemill {

// One failure marker a script prints and the code it stands for.
struct ScriptError {
    const wchar_t* marker;
    HRESULT code;
};

// The markers in the order they are looked for.
const std::vector<ScriptError>& ScriptErrorTable();

// "${" + name + "}".
std::wstring MakePlaceholder(const std::wstring& name);

// A Lua table constructor of the paths ("\n{\n", a tab and a quoted path with a comma and a line
// feed per path, "}\n"), backslashes turned into slashes; what would end a quoted path early is
// escaped.
std::wstring MakeFileListTable(const std::vector<std::wstring>& paths);

class CEngineOutput {
public:
    // Cuts the output and then the error text into lines and sorts them into the three lists.
    void ProcessOutput(const std::wstring& output, const std::wstring& errorText);
    // The result and message a run with that status and error text ends with.
    void MapScriptError(HRESULT& result, std::wstring& message) const;

    const std::vector<std::wstring>& ResultValues() const { return m_ResultValues; }
    const std::vector<std::wstring>& ErrorValues() const { return m_ErrorValues; }
    const std::vector<std::wstring>& ErrorLines() const { return m_ErrorLines; }

private:
    std::vector<std::wstring> m_ErrorLines;
    std::vector<std::wstring> m_ErrorValues;
    std::vector<std::wstring> m_ResultValues;
};

} // namespace imagemill
