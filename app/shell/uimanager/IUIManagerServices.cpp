#include "uimanager/IUIManagerServices.h"

#include <atomic>

namespace {

// Constant-initialised, so a source named during static initialisation is kept.
std::atomic<IUIManagerServices::Source> g_source{nullptr};

} // namespace

// The source's services; null without a source.
IUIManagerServices* IUIManagerServices::Instance()
{
    Source source = g_source.load(std::memory_order_acquire);
    return source != nullptr ? source() : nullptr;
}

// Replaces the source.
void IUIManagerServices::SetSource(Source source)
{
    g_source.store(source, std::memory_order_release);
}
