// Late-bound calls of both Keshen wrapper interfaces, run on the object's engine.
#pragma once

#include "KeshenOcrEngine.h"
#include "plat/com_dispatch.h"

// Runs a checked member by its DISPID (1 to 7); an out value goes to result.
HRESULT invokeKeshen(KeshenOcrEngine& engine, const plat::com::MemberInfo& member,
                     const plat::com::DispatchArgs& args, VARIANT* result);
