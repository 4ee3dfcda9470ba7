// The function-trace scopes of the device I/O library: each operation opens one under the
// library's component, through a logger pointer the library never sets, so they write nothing.
#pragma once

#include <atomic>

#include "common/FunctionTrace.h"

namespace qvrdevio {

// The library's logger: never set.
extern std::atomic<ILogger*> g_logger;
// The component the scopes name.
inline const LogComponent kComponent = L"qvr.deviceiomodule";

// A scope named after the operation.
class Trace : public FunctionTrace {
public:
    explicit Trace(const wchar_t* function) : FunctionTrace(g_logger, &kComponent, function) {}
};

} // namespace qvrdevio
