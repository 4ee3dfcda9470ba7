// Logs the entry and exit of the scope's function through the alert program's logger, and messages
// under it.
#pragma once

#include <string>

namespace Alert {

class FunctionTrace {
public:
    // Writes the entry line under the alert program's component.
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
