// Connection points: the sink slots, their enumeration and event delivery.
#include "plat/com_connection.h"

#include <algorithm>

namespace plat::com {
namespace {

// Hands out one item of an enumeration with its own reference.
void emit(const CONNECTDATA& item, CONNECTDATA& out)
{
    out = item;
    if (out.pUnk)
        out.pUnk->AddRef();
}

// Hands out one connection point with its own reference.
void emit(const ComPtr<IConnectionPoint>& item, IConnectionPoint*& out)
{
    item.copyTo(&out);
}

// An enumeration over a snapshot taken when it was made.
template <class IEnum, class Item, class Out> class SnapshotEnum : public ComObject<IEnum> {
public:
    SnapshotEnum(std::vector<Item> items, std::size_t pos) : items_(std::move(items)), pos_(pos) {}
    ~SnapshotEnum() override { release(items_); }

    HRESULT Next(ULONG count, Out* out, ULONG* fetched) override
    {
        if (!out || (count != 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        std::lock_guard g(lock_);
        for (; n < count && pos_ < items_.size(); ++n)
            emit(items_[pos_++], out[n]);
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        std::lock_guard g(lock_);
        std::size_t left = items_.size() - pos_;
        pos_ += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        std::lock_guard g(lock_);
        pos_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnum** copy) override
    {
        if (!copy)
            return E_POINTER;
        std::vector<Item> items = items_;
        for (Item& item : items)
            addRef(item);
        std::lock_guard g(lock_);
        *copy = makeObject<SnapshotEnum>(std::move(items), pos_).detach();
        return S_OK;
    }

private:
    static void addRef(CONNECTDATA& item) { item.pUnk->AddRef(); }
    static void addRef(ComPtr<IConnectionPoint>&) {}
    static void release(std::vector<CONNECTDATA>& items)
    {
        for (CONNECTDATA& item : items)
            item.pUnk->Release();
    }
    static void release(std::vector<ComPtr<IConnectionPoint>>&) {}

    std::vector<Item> items_;
    std::size_t pos_;
    std::mutex lock_;
};

using ConnectionEnum = SnapshotEnum<IEnumConnections, CONNECTDATA, CONNECTDATA>;
using PointEnum = SnapshotEnum<IEnumConnectionPoints, ComPtr<IConnectionPoint>, IConnectionPoint*>;

} // namespace

// Answers IUnknown and IConnectionPoint.
HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid != IUnknown::iid && riid != IConnectionPoint::iid)
        return E_NOINTERFACE;
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

// The point's outgoing interface.
HRESULT ConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = iid_;
    return S_OK;
}

// The object the point belongs to.
HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container)
        return E_POINTER;
    return owner_->QueryInterface(IConnectionPointContainer::iid, reinterpret_cast<void**>(container));
}

// Connects a sink that has the point's interface into the first free slot.
HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;
    ComPtr<IDispatch> events;
    if (FAILED(sink->QueryInterface(iid_, events.putVoid())) || !events)
        return CONNECT_E_CANNOTCONNECT;
    std::lock_guard g(lock_);
    auto free = std::find(slots_.begin(), slots_.end(), nullptr);
    if (free == slots_.end()) {
        if (slots_.size() >= 0x7FFFFFFF)
            return CONNECT_E_ADVISELIMIT;
        free = slots_.insert(slots_.end(), nullptr);
    }
    *free = std::move(events);
    *cookie = static_cast<DWORD>(free - slots_.begin()) + 1;
    return S_OK;
}

// Disconnects the sink of a cookie.
HRESULT ConnectionPoint::Unadvise(DWORD cookie)
{
    ComPtr<IDispatch> gone;
    {
        std::lock_guard g(lock_);
        if (cookie == 0 || cookie > slots_.size() || !slots_[cookie - 1])
            return CONNECT_E_NOCONNECTION;
        gone = std::move(slots_[cookie - 1]);
        slots_[cookie - 1] = nullptr;
    }
    return S_OK;
}

// The connections as they are now.
HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    if (!connections)
        return E_POINTER;
    std::vector<CONNECTDATA> items;
    {
        std::lock_guard g(lock_);
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i]) {
                slots_[i]->AddRef();
                items.push_back({slots_[i].get(), static_cast<DWORD>(i + 1)});
            }
    }
    *connections = makeObject<ConnectionEnum>(std::move(items), 0).detach();
    return S_OK;
}

// The connected sinks, each with a reference.
std::vector<ComPtr<IDispatch>> ConnectionPoint::sinks() const
{
    std::vector<ComPtr<IDispatch>> out;
    std::lock_guard g(lock_);
    for (const ComPtr<IDispatch>& s : slots_)
        if (s)
            out.push_back(s);
    return out;
}

// Calls Invoke on every connected sink with the arguments in reverse order.
void ConnectionPoint::fire(DISPID id, std::initializer_list<Variant> args) const
{
    for (const ComPtr<IDispatch>& sink : sinks()) {
        std::vector<Variant> reversed(args.begin(), args.end());
        std::reverse(reversed.begin(), reversed.end());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        Variant result;
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        result.clear();
    }
}

// Releases every sink outside the lock.
void ConnectionPoint::clear()
{
    std::vector<ComPtr<IDispatch>> gone;
    std::lock_guard g(lock_);
    gone.swap(slots_);
}

// The point for riid among an object's points.
HRESULT ConnectionPoint::find(std::initializer_list<ConnectionPoint*> points, REFIID riid,
                              IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    for (ConnectionPoint* p : points)
        if (p->iid_ == riid) {
            *point = p;
            p->AddRef();
            return S_OK;
        }
    return CONNECT_E_NOCONNECTION;
}

// An enumeration of an object's points.
HRESULT ConnectionPoint::enumerate(std::initializer_list<ConnectionPoint*> points,
                                   IEnumConnectionPoints** out)
{
    if (!out)
        return E_POINTER;
    std::vector<ComPtr<IConnectionPoint>> items(points.begin(), points.end());
    *out = makeObject<PointEnum>(std::move(items), 0).detach();
    return S_OK;
}

} // namespace plat::com
