// The module state of one plug-in library: the logger taken from the UI manager and the trace
// component of the plug-in. Every plug-in links its own copy.
#pragma once

#include "common/ILogger.h"
#include "common/LogComponent.h"

namespace PluginModule {

// Keeps the logger every trace of the plug-in writes through; null drops it.
void SetLogger(ILogger* logger);
// The logger; null before InitLib took it and after UnInitLib.
ILogger* Logger();
// Sets the trace component (cut to fit its buffer); empty means none.
void SetComponent(const wchar_t* tag);
// The trace component; null while none is set.
const LogComponent* Component();

} // namespace PluginModule
