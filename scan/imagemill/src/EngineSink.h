// The sink an engine connects to its image processor. The image processor fires its events on
// threads of its own; the sink hands each one, as a queued call, to the thread that made the
// engine, so every handler runs there, one at a time, while that thread runs its event loop.
#pragma once

#include "plat/com.h"
#include "plat/variant.h"

#include <mutex>
#include <vector>

namespace imagemill {

class CEngAbs;
struct EventQueue;

class CEngineSink : public plat::com::ComObject<IDispatch> {
public:
    // Delivers to engine on the thread calling the constructor.
    explicit CEngineSink(CEngAbs* engine);

    // Answers the image processor's event interface as IDispatch.
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID, const wchar_t** names, UINT count, LCID, DISPID* ids) override;
    // Copies the event's arguments and queues it for the engine's thread.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argError) override;

    // No engine to deliver to any more: later and queued events are dropped.
    void Detach();
    // Delivers the events queued for this thread so far, of every engine of the thread, in order.
    static void DeliverQueued();
    // Hands one event to the engine, if it is still there.
    void Deliver(DISPID id, const std::vector<VARIANT>& args);

private:
    mutable std::mutex m_lock;
    CEngAbs* m_pEngine;
    EventQueue* m_pQueue;
};

} // namespace imagemill
