// "IniPath": a value of an INI file (`filepath`, `section`, `key`, `relativepath`).
#pragma once

#include "commands/IPathResolver.h"

class IniPathResolver : public IPathResolver {
public:
    bool Resolve(std::wstring name, std::wstring value, MacroParams* macros, std::wstring* out) override;
};
