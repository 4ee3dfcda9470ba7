#include "settings/EmulationMemoryLogic.h"

namespace QVR::DevSett::PCLManagement {

// Registered as "emulationmemory"; its page is the memory figures document.
EmulationMemoryLogic::EmulationMemoryLogic() : ManagementLogic(L"emulationmemory", L"MemoryDetails.xml") {}

} // namespace QVR::DevSett::PCLManagement
