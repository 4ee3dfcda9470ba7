// The cached class object of a scan helper class.
#include "frame/CachedClassFactory.h"

namespace scanframe {

// Answers IUnknown and IClassFactory.
HRESULT CachedClassFactory::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid != IUnknown::iid && riid != IClassFactory::iid)
        return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

// A caller's first reference beside the table's raises the lock count.
ULONG CachedClassFactory::AddRef()
{
    ULONG n = refs_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (n == 2)
        module_.Lock();
    return n;
}

// The last caller's release lowers the lock count; the table's own release deletes the object.
ULONG CachedClassFactory::Release()
{
    ULONG n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 1)
        module_.Unlock();
    if (n == 0)
        delete this;
    return n;
}

// Creates an instance, aggregated only for an outer object asking for IUnknown.
HRESULT CachedClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer && riid != IUnknown::iid)
        return CLASS_E_NOAGGREGATION;
    return create_(outer, riid, object);
}

// Counts a lock of the server.
HRESULT CachedClassFactory::LockServer(BOOL lock)
{
    if (lock)
        module_.Lock();
    else
        module_.Unlock();
    return S_OK;
}

} // namespace scanframe
