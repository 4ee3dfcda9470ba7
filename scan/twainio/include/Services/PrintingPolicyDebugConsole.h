// Where the console logger prints: the debugger output (the trace sink).
#pragma once

class PrintingPolicyDebugConsole {
public:
    static constexpr const char* kLineEnd = "\n";
    static constexpr bool kFileLineEnds = false;
    // Writes the text to the debugger output.
    bool Print(const char* text);
};
