// The logger behind the COM object: decides whether a message is written and hands it on.
#pragma once

#include <string>

class ILogMgr {
public:
    virtual ~ILogMgr() = default;
    // True when the message was accepted (logging on and the level let through).
    virtual bool Log(const std::wstring& component, int level, const std::wstring& message) = 0;
};
