#include "uimanager/IUIManagerServices.h"

#include <atomic>

#include "uimanager/HeadlessServices.h"

namespace {

// The registered services; constant-initialised.
std::atomic<IUIManagerServices*> g_services{nullptr};

} // namespace

// The registered services, or the headless ones.
IUIManagerServices* IUIManagerServices::Instance()
{
    IUIManagerServices* services = g_services.load(std::memory_order_acquire);
    return services != nullptr ? services : &HeadlessServices::Shared();
}

// Replaces the registered services.
void IUIManagerServices::Register(IUIManagerServices* services)
{
    g_services.store(services, std::memory_order_release);
}

// Clears the registration only when it still names these services.
void IUIManagerServices::Unregister(IUIManagerServices* services)
{
    g_services.compare_exchange_strong(services, nullptr, std::memory_order_acq_rel);
}
