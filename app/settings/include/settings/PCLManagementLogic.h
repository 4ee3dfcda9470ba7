// The logic class of the emulation page's PCL resource screen ("PCLManagement").
#pragma once

#include "settings/ManagementLogic.h"

namespace QVR::DevSett {
class EmulationSettings;
}

namespace QVR::DevSett::PCLManagement {

class PCLManagementLogic : public ManagementLogic {
public:
    explicit PCLManagementLogic(EmulationSettings* page = nullptr);
};

} // namespace QVR::DevSett::PCLManagement
