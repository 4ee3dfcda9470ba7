// The logger interface of the alert and supplies programs.
#pragma once

#include <string>

namespace Alert {

// The component the alert program logs under.
inline constexpr const wchar_t* kAlertComponent = L"qvr.alertmodule";
// The component the supplies program logs under.
inline constexpr const wchar_t* kOrderSupplyComponent = L"qvr.ordersupply";

class ILogger {
public:
    virtual ~ILogger() = default;
    // Sends one line to the logger server: true when it took it.
    virtual bool Write(const std::wstring& component, int level, const std::wstring& text) = 0;
    // Writes the level's text, " >> " and the message.
    virtual bool Log(const std::wstring& component, int level, const std::wstring& message) = 0;
    // Writes a function's entry line and records it as the calling thread's open function.
    virtual bool FunctionEntry(const std::wstring& component, const std::wstring& name) = 0;
    // Writes the exit line of the calling thread's innermost open function when it is this one.
    virtual bool FunctionExit(const std::wstring& component, const std::wstring& name) = 0;
    // Writes a message under the calling thread's innermost open function when it is this one.
    virtual bool FunctionLog(const std::wstring& component, const std::wstring& name,
                             const std::wstring& message) = 0;
};

} // namespace Alert
