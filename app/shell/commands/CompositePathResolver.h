// "CompositePath": the parts its child path entries resolve to, joined with "\".
#pragma once

#include "commands/IPathResolver.h"

class CompositePathResolver : public IPathResolver {
public:
    bool Resolve(std::wstring name, std::wstring value, MacroParams* macros, std::wstring* out) override;
};
