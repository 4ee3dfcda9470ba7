// Turns a path entry (a name and its value) into a path.
#pragma once

#include <string>

class MacroParams;

class IPathResolver {
public:
    virtual ~IPathResolver() = default;
    // True when the resolver knows the name; out then holds the path (possibly empty).
    virtual bool Resolve(std::wstring name, std::wstring value, MacroParams* macros, std::wstring* out) = 0;
};
