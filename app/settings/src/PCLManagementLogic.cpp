#include "settings/PCLManagementLogic.h"

namespace QVR::DevSett::PCLManagement {

// Built by the emulation page that embeds it; registered as "PCLManagement".
PCLManagementLogic::PCLManagementLogic(EmulationSettings* page)
    : ManagementLogic(L"PCLManagement", L"PCLManagement.xml")
{
    (void)page;
}

} // namespace QVR::DevSett::PCLManagement
