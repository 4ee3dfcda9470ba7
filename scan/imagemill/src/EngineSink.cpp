// Events of the image processor queued for the engine's thread.
#include "EngineSink.h"

#include "CEngAbs.h"
#include "PictorBroker/PictorBrokerLib.h"
#include "plat/com_dispatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <memory>

namespace imagemill {
namespace {

// The object queued calls of this thread's engines go to; it lives as long as the thread.
QObject* threadRelay()
{
    thread_local std::unique_ptr<QObject> relay = std::make_unique<QObject>();
    return relay.get();
}

} // namespace

CEngineSink::CEngineSink(CEngAbs* engine) : m_pEngine(engine), m_pRelay(threadRelay()) {}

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
    std::lock_guard g(m_lock);
    if (!m_pEngine)
        return S_OK;
    ComPtr<CEngineSink> self(this);
    QMetaObject::invokeMethod(
        m_pRelay, [self, id, args = std::move(args)] { self->Deliver(id, args); }, Qt::QueuedConnection);
    return S_OK;
}

void CEngineSink::Detach()
{
    std::lock_guard g(m_lock);
    m_pEngine = nullptr;
}

// The relay's queued calls, this sink's and those of the thread's other engines, in order.
void CEngineSink::DeliverQueued()
{
    QCoreApplication::sendPostedEvents(m_pRelay, QEvent::MetaCall);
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
