#include "controls/ControlsResources.h"

#include <QtGlobal>

// Registers the library's resource file once.
void InitControlsResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(controls_pictures);
        return true;
    }();
    (void)done;
}
