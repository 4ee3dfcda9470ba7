#include "ordersupply/TraceOrderSupply.h"

#include "plat/thread.h"
#include "plat/trace.h"

namespace OrderSupply {

// The thread id in decimal, then the tag and the text.
void TraceOrderSupply(const std::wstring& text)
{
    if (!plat::tracing())
        return;
    plat::trace(L"[" + std::to_wstring(plat::currentThreadId()) + L"] [Order_Supply] " + text);
}

} // namespace OrderSupply
