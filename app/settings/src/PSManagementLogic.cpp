#include "settings/PSManagementLogic.h"

namespace QVR::DevSett::PCLManagement {

// Built by the emulation page that embeds it; registered as "PSManagement".
PSManagementLogic::PSManagementLogic(EmulationSettings* page)
    : ManagementLogic(L"PSManagement", L"PSManagement.xml")
{
    (void)page;
}

} // namespace QVR::DevSett::PCLManagement
