// The PC-scan settings plug-in's exports: the logger and trace component, then the settings logic.
#include "PCScanSettingsLogic.h"
#include "PCScanWatermarkLogic.h"

#include "GuiPump.h"
#include "pluginframe/PluginModule.h"

#include <memory>

namespace {

std::unique_ptr<PCScanSettingsLogic> g_settings;
std::unique_ptr<PCScanWatermarkLogic> g_watermark;

} // namespace

// Takes the logger and creates and initialises the settings logic, then the watermark logic.
QVR_PLUGIN_EXPORT int InitLib(IUIManager* manager)
{
    PluginModule::SetLogger(manager != nullptr ? manager->GetLogger() : nullptr);
    PluginModule::SetComponent(L"qvr.scan.settings");
    g_settings = std::make_unique<PCScanSettingsLogic>(std::chrono::seconds(60), GuiPump::RunPending);
    PluginFrame::Guarded(L"InitLib", [&] { g_settings->initLogicClass(manager); });
    g_watermark = std::make_unique<PCScanWatermarkLogic>();
    PluginFrame::Guarded(L"InitLib", [&] { g_watermark->initLogicClass(manager); });
    return 0;
}

// Uninitialises and destroys the settings logic, then the watermark logic; drops the logger.
QVR_PLUGIN_EXPORT int UnInitLib()
{
    if (g_settings) {
        PluginFrame::Guarded(L"UnInitLib", [&] { g_settings->unInitLogicClass(); });
        g_settings.reset();
    }
    if (g_watermark) {
        PluginFrame::Guarded(L"UnInitLib", [&] { g_watermark->unInitLogicClass(); });
        g_watermark.reset();
    }
    PluginModule::SetLogger(nullptr);
    return 0;
}
