// A requirement check: answers whether the requirement its parameter names holds.
#pragma once

#include <string>

class IReqCmd {
public:
    virtual ~IReqCmd() = default;
    // Whether the requirement holds for the parameter.
    virtual bool Check(std::wstring param) = 0;
};
