#include "CTimerMonitor.h"
#include "tickwell/TickwellIds.h"

#include "common/TavRecordWriter.h"
#include "plat/library.h"
#include "plat/path.h"
#include "plat/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// Counts the events it is told of and the value of the last.
class CountingCallback : public plat::com::ComObject<ITavMonitorCallback> {
public:
    HRESULT OnMonitorEvent(ULONG value) override
    {
        ++events;
        last = value;
        return E_FAIL; // not looked at
    }
    int events = 0;
    ULONG last = 99;
};

// An object with no callback interface.
class NoCallback : public plat::com::ComObject<ITavMonitorCallback> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == ITavMonitorCallback::iid) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(riid, object);
    }
    HRESULT OnMonitorEvent(ULONG) override { return S_OK; }
};

std::vector<BYTE> deviceAlertRecord()
{
    std::vector<BYTE> r(32);
    TavRecordWriter w(r.data(), r.size());
    w.U32(0, 0x10000);
    w.U32(4, 0xFF0003);
    w.Guid(12, CLSID_TimerMonitor);
    w.U32(28, 60000);
    return r;
}

ComPtr<ITavMonitor> newMonitor()
{
    ComPtr<ITavMonitor> m;
    EXPECT_EQ(plat::com::createAggregatable<CTimerMonitor>(nullptr, ITavMonitor::iid, m.putVoid()), S_OK);
    return m;
}

using EntryFunction = HRESULT (*)();
using InstallFunction = HRESULT (*)(BOOL, const wchar_t*);

// The library, loaded once for the process.
plat::SharedLibrary& library()
{
    static plat::SharedLibrary lib(TICKWELL_LIBRARY);
    return lib;
}

} // namespace

TEST(CTimerMonitor, RecordSlots)
{
    struct Case {
        const char* what;
        ULONG setSize;
        HRESULT setResult;
        ULONG getSize;
        HRESULT getResult;
        bool holdsRecord;
    } cases[] = {
        {"a DeviceAlert record, read into 64 bytes", 32, S_OK, 64, S_OK, true},
        {"a 31-byte buffer", 32, S_OK, 31, E_FAIL, true},
        {"31 bytes given", 31, E_FAIL, 32, S_OK, false},
        {"33 bytes given", 33, E_FAIL, 32, S_OK, false},
    };
    const std::vector<BYTE> record = deviceAlertRecord();
    for (const Case& c : cases) {
        ComPtr<ITavMonitor> m = newMonitor();
        std::vector<BYTE> given = record;
        given.resize(40);
        EXPECT_EQ(m->SetMonitorRecord(c.setSize, given.data()), c.setResult) << c.what;
        std::vector<BYTE> buffer(64, 0xEE);
        ULONG size = 7;
        EXPECT_EQ(m->GetMonitorRecord(c.getSize, buffer.data(), &size), c.getResult) << c.what;
        if (FAILED(c.getResult)) {
            EXPECT_EQ(size, 7u) << c.what;
            EXPECT_EQ(buffer[0], 0xEE) << c.what;
            continue;
        }
        EXPECT_EQ(size, 32u);
        const std::vector<BYTE> expected = c.holdsRecord ? record : std::vector<BYTE>(32, 0);
        EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 32), expected) << c.what;
        EXPECT_EQ(buffer[32], 0xEE);
    }
}

TEST(CTimerMonitor, EachFireIsOneEventOfZero)
{
    ComPtr<ITavMonitor> m = newMonitor();
    EXPECT_EQ(m->FireEvent(), S_OK) << "no callback: nothing";
    EXPECT_EQ(m->ReleaseCallback(), S_OK);
    auto callback = plat::com::makeObject<CountingCallback>();
    EXPECT_EQ(m->SetCallback(static_cast<ITavMonitorCallback*>(callback.get())), S_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m->FireEvent(), S_OK);
    EXPECT_EQ(callback->events, 3);
    EXPECT_EQ(callback->last, 0u);
    EXPECT_EQ(m->Reserved7(), S_OK);
    EXPECT_EQ(m->Reserved9(1, 2, 3), S_OK);
    EXPECT_EQ(m->Reserved15(), S_OK);

    // An object without the callback interface: taken, and nothing is signalled.
    auto none = plat::com::makeObject<NoCallback>();
    EXPECT_EQ(m->SetCallback(static_cast<ITavMonitorCallback*>(none.get())), S_OK);
    EXPECT_EQ(m->FireEvent(), S_OK);
    EXPECT_EQ(callback->events, 3);

    // A callback still held when the monitor goes is released with it.
    EXPECT_EQ(m->SetCallback(static_cast<ITavMonitorCallback*>(callback.get())), S_OK);
    EXPECT_EQ(callback->AddRef(), 3u);
    callback->Release();
    m = nullptr;
    EXPECT_EQ(callback->AddRef(), 2u);
    callback->Release();
}

TEST(CTimerMonitor, AggregatedByAnOuterObject)
{
    auto outer = plat::com::makeObject<CountingCallback>();
    ComPtr<IUnknown> inner;
    ASSERT_EQ(plat::com::createAggregatable<CTimerMonitor>(outer.get(), IUnknown::iid, inner.putVoid()),
              S_OK);
    ComPtr<ITavMonitor> m = inner.as<ITavMonitor>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->SetMonitorRecord(32, deviceAlertRecord().data()), S_OK);
    ComPtr<ITavMonitor> direct;
    EXPECT_EQ(plat::com::createAggregatable<CTimerMonitor>(outer.get(), ITavMonitor::iid, direct.putVoid()),
              CLASS_E_NOAGGREGATION);
}

TEST(CTimerMonitor, LibraryRegistersTheClassWithItsSurrogateKey)
{
    plat::SharedLibrary& lib = library();
    ASSERT_TRUE(lib.loaded()) << lib.error();
    auto reg = lib.function<EntryFunction>("DllRegisterServer");
    auto unreg = lib.function<EntryFunction>("DllUnregisterServer");
    auto install = lib.function<InstallFunction>("DllInstall");
    ASSERT_TRUE(reg && unreg && install);
    ASSERT_EQ(reg(), S_OK);
    const std::wstring clsid = L"{F5F4DC78-7A2C-4CC2-B5B8-4DE406C96FDB}";
    const std::wstring classes = L"SOFTWARE\\Classes\\";
    plat::RegKey key;
    ASSERT_EQ(key.open(HKEY_LOCAL_MACHINE, classes + L"CLSID\\" + clsid), 0);
    EXPECT_EQ(key.getString(L"AppID"), clsid);
    EXPECT_EQ(key.getString(L""), L"TimerMonitor_CALDER Class");
    plat::RegKey server;
    ASSERT_EQ(server.open(HKEY_LOCAL_MACHINE, classes + L"CLSID\\" + clsid + L"\\InprocServer32"), 0);
    EXPECT_EQ(server.getString(L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(plat::toPath(server.getString(L"").value_or(L"")).filename(), "Tickwell.so");
    plat::RegKey typeLib;
    ASSERT_EQ(typeLib.open(HKEY_LOCAL_MACHINE, classes + L"CLSID\\" + clsid + L"\\TypeLib"), 0);
    EXPECT_EQ(typeLib.getString(L""), L"{D1C1E143-53A4-495D-B2FD-38BD75363012}");
    plat::RegKey curVer;
    ASSERT_EQ(curVer.open(HKEY_LOCAL_MACHINE, classes + L"TimerMonitor.TimerMonitor_CALDER\\CurVer"), 0);
    EXPECT_EQ(curVer.getString(L""), L"TimerMonitor.TimerMonitor_CALDER.1");
    plat::RegKey appId;
    ASSERT_EQ(appId.open(HKEY_LOCAL_MACHINE, classes + L"AppID\\" + clsid), 0);
    EXPECT_EQ(appId.getString(L""), L"TimerMonitor_CALDER Class");
    EXPECT_EQ(appId.getString(L"DllSurrogate"), L"");

    // Created by its CLSID from the registration.
    ComPtr<ITavMonitor> m;
    EXPECT_EQ(CoCreateInstance(CLSID_TimerMonitor, nullptr, CLSCTX_INPROC_SERVER, m), S_OK);
    m = nullptr;
    EXPECT_EQ(lib.function<EntryFunction>("DllCanUnloadNow")(), S_OK);

    ASSERT_EQ(unreg(), S_OK);
    EXPECT_NE(key.open(HKEY_LOCAL_MACHINE, classes + L"CLSID\\" + clsid), 0);
    EXPECT_NE(appId.open(HKEY_LOCAL_MACHINE, classes + L"AppID\\" + clsid), 0);
    EXPECT_NE(curVer.open(HKEY_LOCAL_MACHINE, classes + L"TimerMonitor.TimerMonitor_CALDER"), 0);

    // For the user alone.
    ASSERT_EQ(install(TRUE, L"User"), S_OK);
    EXPECT_EQ(appId.open(HKEY_CURRENT_USER, L"Software\\Classes\\AppID\\" + clsid), 0);
    EXPECT_NE(appId.open(HKEY_LOCAL_MACHINE, classes + L"AppID\\" + clsid), 0);
    ASSERT_EQ(install(FALSE, L"user"), S_OK);
    EXPECT_NE(appId.open(HKEY_CURRENT_USER, L"Software\\Classes\\AppID\\" + clsid), 0);
}
