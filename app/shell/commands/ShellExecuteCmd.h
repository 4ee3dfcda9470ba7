// The "ShellExecute" action: starts a program or opens a document, a folder or a link, in the folder
// a path entry names. Command lines are split into arguments before macros expand inside
// each, and nothing passes through a shell.
#pragma once

#include <string>
#include <vector>

#include "commands/RegisteredAction.h"

class ShellExecuteCmd : public RegisteredAction {
public:
    // Registers the action as "ShellExecute".
    ShellExecuteCmd();

    bool execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params) override;

    // Starts the program `file[0]` with the rest of `file` and `parameters` as arguments, or opens a
    // document, folder or link with "xdg-open"; a code above 32 means started, as the shell's open
    // operation answers (2 nothing to start, 3 nothing named).
    static int ShellOpen(std::vector<std::wstring> file, const std::vector<std::wstring>& parameters,
                         const std::wstring& folder);

    static const std::wstring kName;
    // The code a successful start gives.
    static constexpr int kStarted = 42;
};
