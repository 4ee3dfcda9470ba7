// The PC-fax settings plug-in's exports: its one logic class, tracing under "qvr.fax.settings".
#include "RADorSettingsLogic.h"
#include "pluginframe/LogicClassList.h"
#include "pluginframe/PluginModule.h"

namespace {

LogicClassList g_classes;

} // namespace

// The logger and the class.
QVR_PLUGIN_EXPORT int InitLib(IUIManager* manager)
{
    PluginModule::SetComponent(L"qvr.fax.settings");
    PluginModule::SetLogger(manager != nullptr ? manager->GetLogger() : nullptr);
    g_classes.Create<RADorSettingsLogic>(manager);
    return 0;
}

// The class gone, then the logger.
QVR_PLUGIN_EXPORT int UnInitLib()
{
    g_classes.DestroyAll();
    PluginModule::SetLogger(nullptr);
    return 0;
}
