#include "DevIOTrace.h"

namespace qvrdevio {

std::atomic<ILogger*> g_logger{nullptr};

} // namespace qvrdevio
