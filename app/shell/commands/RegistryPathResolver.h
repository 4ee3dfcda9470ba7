// "RegPath": a registry value (`key`, `is32bit`, `isfilename`).
#pragma once

#include "commands/IPathResolver.h"

class RegistryPathResolver : public IPathResolver {
public:
    bool Resolve(std::wstring name, std::wstring value, MacroParams* macros, std::wstring* out) override;
};
