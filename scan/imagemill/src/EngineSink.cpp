// Events of the image processor queued for the engine's thread.
#include "EngineSink.h"

#include "CEngAbs.h"
#include "PictorBroker/PictorBrokerLib.h"
#include "plat/com_dispatch.h"

#include <QTimer>

#include <deque>
#include <memory>
#include <optional>

namespace imagemill {

// The thread's timer whose time-out drains its queue, started from other threads by a queued call of
// its slot by name: the call's event is made and freed inside Qt, so nothing of ours made on one
// thread is read or freed on another under Qt's own locks, which the thread checker cannot see.
std::unique_ptr<QTimer> makeRelay()
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer.get(), &QTimer::timeout, [] { CEngineSink::DeliverQueued(); });
    return timer;
}

// The events waiting for the engines of one thread, and the timer a wake-up to drain them starts.
// The events pass under the queue's own lock; the wake-up carries nothing.
struct EventQueue {
    struct Event {
        ComPtr<CEngineSink> sink;
        DISPID id;
        std::vector<VARIANT> args;
    };
    std::mutex lock;
    std::deque<Event> events;
    std::unique_ptr<QTimer> relay = makeRelay();
};

namespace {

// The queue of the calling thread; it lives as long as the thread.
EventQueue& threadQueue()
{
    thread_local EventQueue queue;
    return queue;
}

} // namespace

CEngineSink::CEngineSink(CEngAbs* engine) : m_pEngine(engine), m_pQueue(&threadQueue()) {}

HRESULT CEngineSink::QueryInterface(REFIID riid, void** object)
{
    return ComObject::QueryInterface(riid == DIID__IImageProcessorEvents ? IDispatch::iid : riid, object);
}

HRESULT CEngineSink::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CEngineSink::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CEngineSink::GetIDsOfNames(REFIID, const wchar_t** names, UINT count, LCID, DISPID* ids)
{
    return plat::com::dispatchIdsOfNames(kIImageProcessorEventsInfo, names, count, ids);
}

// Queued as it came (the arguments in rgvarg order: the last declared first).
HRESULT CEngineSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*)
{
    std::vector<VARIANT> args;
    if (params && params->rgvarg)
        args.assign(params->rgvarg, params->rgvarg + params->cArgs);
    {
        std::lock_guard g(m_lock);
        if (!m_pEngine)
            return S_OK;
    }
    {
        std::lock_guard g(m_pQueue->lock);
        m_pQueue->events.push_back({ComPtr<CEngineSink>(this), id, std::move(args)});
    }
    QMetaObject::invokeMethod(m_pQueue->relay.get(), "start", Qt::QueuedConnection);
    return S_OK;
}

void CEngineSink::Detach()
{
    std::lock_guard g(m_lock);
    m_pEngine = nullptr;
}

// Takes the thread's events one at a time, so a handler may queue more or run a loop itself.
void CEngineSink::DeliverQueued()
{
    EventQueue& queue = threadQueue();
    for (;;) {
        std::optional<EventQueue::Event> next;
        {
            std::lock_guard g(queue.lock);
            if (queue.events.empty())
                return;
            next = std::move(queue.events.front());
            queue.events.pop_front();
        }
        next->sink->Deliver(next->id, next->args);
    }
}

// The engine is held while its handler runs.
void CEngineSink::Deliver(DISPID id, const std::vector<VARIANT>& args)
{
    ComPtr<CEngAbs> engine;
    {
        std::lock_guard g(m_lock);
        engine = ComPtr<CEngAbs>(m_pEngine);
    }
    if (engine)
        engine->HandleEvent(id, args);
}

} // namespace imagemill
