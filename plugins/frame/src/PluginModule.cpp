#include "pluginframe/PluginModule.h"

#include <cwchar>

namespace {

ILogger* g_logger = nullptr;
LogComponent g_component = {};

} // namespace

namespace PluginModule {

// Stores the logger.
void SetLogger(ILogger* logger)
{
    g_logger = logger;
}

// The stored logger.
ILogger* Logger()
{
    return g_logger;
}

// Copies the tag into the component buffer.
void SetComponent(const wchar_t* tag)
{
    constexpr std::size_t size = sizeof(g_component) / sizeof(g_component[0]);
    std::wmemset(g_component, 0, size);
    if (tag != nullptr)
        std::wcsncpy(g_component, tag, size - 1);
}

// The component, or null while it is empty.
const LogComponent* Component()
{
    return g_component[0] != 0 ? &g_component : nullptr;
}

} // namespace PluginModule
