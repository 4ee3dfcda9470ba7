// Connection points: an object's outgoing dispinterfaces, to which clients connect their sinks.
// A ConnectionPoint lives inside its object and counts its references on the object's controlling
// unknown. Advise asks the sink for the point's interface and answers the sink's 1-based slot as the
// cookie (a freed slot is used again); events go to every connected sink in slot order, each sink
// held while it is called, outside the point's lock.
#pragma once

#include "plat/com.h"
#include "plat/variant.h"

#include <initializer_list>
#include <mutex>
#include <vector>

constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);

// One connection as an enumeration gives it; the caller releases pUnk.
struct CONNECTDATA {
    IUnknown* pUnk = nullptr;
    DWORD dwCookie = 0;
};

struct IEnumConnections : IUnknown {
    static constexpr IID iid = plat::com::guid("{B196B287-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** copy) = 0;

protected:
    ~IEnumConnections() = default;
};

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
    static constexpr IID iid = plat::com::guid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IEnumConnectionPoints : IUnknown {
    static constexpr IID iid = plat::com::guid("{B196B285-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;

protected:
    ~IEnumConnectionPoints() = default;
};

struct IConnectionPointContainer : IUnknown {
    static constexpr IID iid = plat::com::guid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

inline constexpr IID IID_IConnectionPoint = IConnectionPoint::iid;
inline constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::iid;

namespace plat::com {

// The connection point of one outgoing dispinterface of an object.
class ConnectionPoint final : public IConnectionPoint {
public:
    // owner: the object's controlling unknown, which also answers IConnectionPointContainer.
    ConnectionPoint(IUnknown* owner, REFIID eventsIid) : owner_(owner), iid_(eventsIid) {}
    ~ConnectionPoint() = default;
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return owner_->AddRef(); }
    ULONG Release() override { return owner_->Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

    const IID& iid() const { return iid_; }
    // The connected sinks in slot order, each with a reference.
    std::vector<ComPtr<IDispatch>> sinks() const;
    // Calls every connected sink's Invoke with the event's DISPID and its arguments (given in
    // declaration order); the sinks' answers are ignored.
    void fire(DISPID id, std::initializer_list<Variant> args) const;
    // Releases every sink.
    void clear();

    // FindConnectionPoint and EnumConnectionPoints over an object's points.
    static HRESULT find(std::initializer_list<ConnectionPoint*> points, REFIID riid,
                        IConnectionPoint** point);
    static HRESULT enumerate(std::initializer_list<ConnectionPoint*> points, IEnumConnectionPoints** out);

private:
    IUnknown* owner_;
    IID iid_;
    mutable std::mutex lock_;
    std::vector<ComPtr<IDispatch>> slots_;
};

} // namespace plat::com
