// The logic class of the emulation page's PS resource screen ("PSManagement").
#pragma once

#include "settings/ManagementLogic.h"

namespace QVR::DevSett {
class EmulationSettings;
}

namespace QVR::DevSett::PCLManagement {

class PSManagementLogic : public ManagementLogic {
public:
    explicit PSManagementLogic(EmulationSettings* page = nullptr);
};

} // namespace QVR::DevSett::PCLManagement
