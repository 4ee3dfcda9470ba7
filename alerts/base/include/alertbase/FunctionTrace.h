// Logs the entry and exit of the scope's function through the program's logger under the
// process's component, and messages under it.
#pragma once

#include <string>

namespace Alert {

class FunctionTrace {
public:
    // The component every trace of the process logs under (the alert program's unless set); set
    // before the first trace.
    static void SetComponent(const wchar_t* component);
    static const wchar_t* Component();

    // Writes the entry line under the process's component.
    explicit FunctionTrace(std::wstring functionName);
    // Writes the exit line.
    ~FunctionTrace();
    FunctionTrace(const FunctionTrace&) = delete;
    FunctionTrace& operator=(const FunctionTrace&) = delete;

    // Writes a message under the function.
    void Log(const std::wstring& message);

private:
    std::wstring functionName_;
};

} // namespace Alert
