// Connection points and the aggregatable object form.
#include "plat/com_aggregate.h"
#include "plat/com_connection.h"

#include <gtest/gtest.h>

namespace {

struct IDoor : IUnknown {
    static constexpr IID iid = plat::com::guid("{1E0C2B4D-6F7A-4B8C-9D0E-1F2A3B4C5D6E}");
    virtual HRESULT Open() = 0;

protected:
    ~IDoor() = default;
};
constexpr IID kDoorEvents = plat::com::guid("{1E0C2B4D-6F7A-4B8C-9D0E-1F2A3B4C5D6F}");

int g_finalReleases = 0;

// An aggregatable object with one outgoing dispinterface.
class Door : public plat::com::AggregatableObject<IDoor, IConnectionPointContainer> {
public:
    explicit Door(IUnknown* outer) : AggregatableObject(outer), events_(controllingUnknown(), kDoorEvents) {}
    HRESULT Open() override
    {
        events_.fire(1, {VARIANT(LONG(7)), VARIANT(L"open")});
        return S_OK;
    }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override
    {
        return plat::com::ConnectionPoint::enumerate({&events_}, points);
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override
    {
        return plat::com::ConnectionPoint::find({&events_}, riid, point);
    }

private:
    void FinalRelease() override
    {
        ++g_finalReleases;
        events_.clear();
    }
    plat::com::ConnectionPoint events_;
};

// A sink recording what it was called with; it answers kDoorEvents only when asked to.
class Sink : public plat::com::ComObject<IDispatch> {
public:
    explicit Sink(bool events) : events_(events) {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (events_ && riid == kDoorEvents)
            return ComObject::QueryInterface(IDispatch::iid, object);
        return ComObject::QueryInterface(riid, object);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override
    {
        calls.push_back({id, params->cArgs, params->rgvarg[0].bstrVal.str(), params->rgvarg[1].lVal});
        EXPECT_EQ(locale, LOCALE_USER_DEFAULT);
        EXPECT_EQ(flags, DISPATCH_METHOD);
        return E_FAIL;
    }
    struct Call {
        DISPID id;
        UINT count;
        std::wstring text;
        LONG number;
    };
    std::vector<Call> calls;

private:
    bool events_;
};

ComPtr<IDoor> makeDoor()
{
    ComPtr<IDoor> door;
    EXPECT_EQ(plat::com::createAggregatable<Door>(nullptr, IDoor::iid, door.putVoid()), S_OK);
    return door;
}

} // namespace

TEST(ComConnection, AdviseGivesSlotCookiesAndEventsReachEverySink)
{
    ComPtr<IDoor> door = makeDoor();
    ComPtr<IConnectionPointContainer> container = door.as<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(IDoor::iid, point.put()), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(kDoorEvents, point.put()), S_OK);
    ComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(point->GetConnectionPointContainer(back.put()), S_OK);
    EXPECT_EQ(back.get(), container.get());

    auto a = plat::com::makeObject<Sink>(true);
    auto b = plat::com::makeObject<Sink>(true);
    auto plain = plat::com::makeObject<Sink>(false);
    DWORD cookie = 9;
    EXPECT_EQ(point->Advise(plain.get(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    ASSERT_EQ(point->Advise(a.get(), &cookie), S_OK);
    EXPECT_EQ(cookie, 1u);
    ASSERT_EQ(point->Advise(b.get(), &cookie), S_OK);
    EXPECT_EQ(cookie, 2u);
    EXPECT_EQ(point->Unadvise(1), S_OK);
    EXPECT_EQ(point->Unadvise(1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(0), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(3), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(point->Advise(a.get(), &cookie), S_OK);
    EXPECT_EQ(cookie, 1u); // the freed slot again

    ComPtr<IEnumConnections> connections;
    ASSERT_EQ(point->EnumConnections(connections.put()), S_OK);
    CONNECTDATA items[3];
    ULONG fetched = 0;
    EXPECT_EQ(connections->Next(3, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(items[0].dwCookie, 1u);
    EXPECT_EQ(items[1].dwCookie, 2u);
    for (ULONG i = 0; i < fetched; ++i)
        items[i].pUnk->Release();
    ComPtr<IEnumConnections> copy;
    ASSERT_EQ(connections->Clone(copy.put()), S_OK);
    EXPECT_EQ(copy->Reset(), S_OK);
    EXPECT_EQ(copy->Skip(3), S_FALSE);

    ASSERT_EQ(door->Open(), S_OK);
    for (Sink* s : {a.get(), b.get()}) {
        ASSERT_EQ(s->calls.size(), 1u);
        EXPECT_EQ(s->calls[0].id, 1);
        EXPECT_EQ(s->calls[0].count, 2u);
        EXPECT_EQ(s->calls[0].text, L"open"); // the last argument comes first
        EXPECT_EQ(s->calls[0].number, 7);
    }
    EXPECT_TRUE(plain->calls.empty());

    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
    IConnectionPoint* first = nullptr;
    ASSERT_EQ(points->Next(1, &first, nullptr), S_OK);
    EXPECT_EQ(first, point.get());
    first->Release();
}

TEST(ComConnection, AnAggregatedObjectCountsOnItsOuterObjectAndEndsWithItsInnerUnknown)
{
    g_finalReleases = 0;
    auto outer = plat::com::makeObject<Sink>(false);
    IUnknown* outerUnknown = outer.get();
    void* object = nullptr;
    EXPECT_EQ(plat::com::createAggregatable<Door>(outerUnknown, IDoor::iid, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    ComPtr<IUnknown> inner;
    ASSERT_EQ(plat::com::createAggregatable<Door>(outerUnknown, IUnknown::iid, inner.putVoid()), S_OK);
    ASSERT_NE(inner.get(), outerUnknown);

    ComPtr<IDoor> door;
    ASSERT_EQ(inner->QueryInterface(IDoor::iid, door.putVoid()), S_OK);
    // The interface's IUnknown is the outer object's.
    ComPtr<IDispatch> viaDoor;
    EXPECT_EQ(door->QueryInterface(IDispatch::iid, viaDoor.putVoid()), S_OK);
    EXPECT_EQ(viaDoor.get(), static_cast<IDispatch*>(outer.get()));
    ULONG outerRefs = outer->AddRef();
    outer->Release();
    door.reset();
    EXPECT_EQ(outer->AddRef(), outerRefs - 1);
    outer->Release();

    inner.reset();
    EXPECT_EQ(g_finalReleases, 1);

    // Without an outer object the object is its own identity.
    ComPtr<IDoor> alone = makeDoor();
    ComPtr<IUnknown> a = alone.as<IUnknown>();
    ComPtr<IUnknown> b = alone.as<IConnectionPointContainer>().as<IUnknown>();
    EXPECT_EQ(a.get(), b.get());
    alone.reset();
    a.reset();
    b.reset();
    EXPECT_EQ(g_finalReleases, 2);
}
