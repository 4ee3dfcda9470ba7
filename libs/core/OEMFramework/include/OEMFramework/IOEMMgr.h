// The OEM manager's interface.
#pragma once

#include "OEMFramework/enAgentCategory.h"

#include <string>

class IOEMMgr {
public:
    virtual ~IOEMMgr() = default;
    virtual long Initialize() = 0;
    virtual long UnInitialize() = 0;
    virtual long ResolveMacro(std::wstring text, std::wstring& out) = 0;
    virtual long getPropertyValue(enAgentCategory category, std::wstring key, std::wstring& value) = 0;
    virtual long GetModelCode(std::wstring modelName, std::wstring& code) = 0;
    virtual void setManufacturer(std::wstring name) = 0;
    virtual std::wstring getManufacturer() = 0;
};
