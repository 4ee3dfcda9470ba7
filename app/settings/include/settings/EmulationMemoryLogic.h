// The logic class of the emulation page's memory screen ("emulationmemory").
#pragma once

#include "settings/ManagementLogic.h"

namespace QVR::DevSett::PCLManagement {

class EmulationMemoryLogic : public ManagementLogic {
public:
    EmulationMemoryLogic();
};

} // namespace QVR::DevSett::PCLManagement
