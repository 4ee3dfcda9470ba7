// The popups plug-in's exports: its three logic classes, created in order; no logger is taken.
#include "CommonPopupLogic.h"
#include "FileBrowserDialogLogic.h"
#include "UserPreferenceLogic.h"
#include "pluginframe/LogicClassList.h"

namespace {

LogicClassList g_classes;

} // namespace

// Creates and initialises the classes.
QVR_PLUGIN_EXPORT int InitLib(IUIManager* manager)
{
    g_classes.Create<UserPreferenceLogic>(manager);
    g_classes.Create<CommonPopupLogic>(manager);
    g_classes.Create<FileBrowserDialogLogic>(manager);
    return 0;
}

// Uninitialises and destroys them.
QVR_PLUGIN_EXPORT int UnInitLib()
{
    g_classes.DestroyAll();
    return 0;
}
