// An object that can be aggregated. With an outer object, the IUnknown methods of its interfaces go
// to the outer object, and its own non-delegating IUnknown (innerUnknown(), which the outer object
// holds) answers the interfaces and owns the object's life. Without one it behaves as a ComObject.
//
//     class Skin : public plat::com::AggregatableObject<ISkin> {
//     public:
//         explicit Skin(IUnknown* outer) : AggregatableObject(outer) {}
//     };
//     plat::com::createAggregatable<Skin>(outer, riid, &object);
//
// FinalConstruct runs before the creator hands out the object; FinalRelease runs once after the
// last release, before the object is deleted (the object may still call itself then, but not through
// an outer object).
#pragma once

#include "plat/com.h"

#include <atomic>
#include <new>

namespace plat::com {

template <class First, class... Rest> class AggregatableObject : public First, public Rest... {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return controlling_->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return controlling_->AddRef(); }
    ULONG Release() override { return controlling_->Release(); }

    // The object's own IUnknown: the identity the outer object holds, or the object's own identity.
    IUnknown* innerUnknown() { return &inner_; }
    // Where the IUnknown methods of the interfaces go.
    IUnknown* controllingUnknown() const { return controlling_; }
    bool aggregated() const { return controlling_ != &inner_; }

    // Runs once, before the creator hands out the object; a failure destroys the object.
    virtual HRESULT FinalConstruct() { return S_OK; }

protected:
    explicit AggregatableObject(IUnknown* outer = nullptr)
        : inner_(*this), controlling_(outer ? outer : &inner_)
    {
    }
    virtual ~AggregatableObject() = default;
    AggregatableObject(const AggregatableObject&) = delete;
    AggregatableObject& operator=(const AggregatableObject&) = delete;
    // Runs after the last release, before the object is deleted.
    virtual void FinalRelease() {}

private:
    // The non-delegating IUnknown.
    class Inner final : public IUnknown {
    public:
        explicit Inner(AggregatableObject& self) : self_(self) {}
        HRESULT QueryInterface(REFIID riid, void** object) override
        {
            if (!object)
                return E_POINTER;
            if (riid == IUnknown::iid) {
                *object = static_cast<IUnknown*>(this);
                AddRef();
                return S_OK;
            }
            void* found = detail::findInterface<First>(&self_, riid);
            if (!found)
                (void)((found = detail::findInterface<Rest>(&self_, riid)) || ...);
            *object = found;
            if (!found)
                return E_NOINTERFACE;
            self_.AddRef();
            return S_OK;
        }
        ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
        ULONG Release() override
        {
            ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
            if (left == 0) {
                // Held high while the object ends, so calls it makes on itself cannot end it twice.
                refs_.store(1u << 30);
                self_.FinalRelease();
                delete &self_;
            }
            return left;
        }

    private:
        AggregatableObject& self_;
        std::atomic<ULONG> refs_{0};
    };

    Inner inner_;
    IUnknown* controlling_;
};

// Creates a T (constructed with the outer object) and asks its own IUnknown for riid. With an
// outer object only IUnknown may be asked for (CLASS_E_NOAGGREGATION otherwise).
template <class T> HRESULT createAggregatable(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer && riid != IUnknown::iid)
        return CLASS_E_NOAGGREGATION;
    T* created = new (std::nothrow) T(outer);
    if (!created)
        return E_OUTOFMEMORY;
    IUnknown* inner = created->innerUnknown();
    inner->AddRef();
    HRESULT hr = created->FinalConstruct();
    if (SUCCEEDED(hr))
        hr = inner->QueryInterface(riid, object);
    inner->Release();
    return hr;
}

} // namespace plat::com
