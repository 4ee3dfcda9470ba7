#include "PCScanTrace.h"

#include "pluginframe/PluginModule.h"

namespace PCScanTrace {

// Through the plug-in's logger and component.
FunctionTrace Scope(const wchar_t* name)
{
    return FunctionTrace(PluginModule::Logger(), PluginModule::Component(), name);
}

// Written only when there is a logger.
void Line(int level, const std::wstring& text)
{
    if (ILogger* logger = PluginModule::Logger(); logger != nullptr && PluginModule::Component() != nullptr)
        logger->Write(PluginModule::Component(), level, text);
}

} // namespace PCScanTrace
