#include "RaDorTrace.h"

#include "pluginframe/PluginModule.h"

namespace RaDorTrace {

// A scope through the plug-in's logger and component.
FunctionTrace Scope(const std::wstring& name)
{
    return FunctionTrace(PluginModule::Logger(), PluginModule::Component(), name);
}

// A detail line when a logger and a component are set.
void Detail(const std::wstring& line)
{
    if (ILogger* logger = PluginModule::Logger(); logger != nullptr && PluginModule::Component() != nullptr)
        logger->Write(PluginModule::Component(), 4, line);
}

} // namespace RaDorTrace
