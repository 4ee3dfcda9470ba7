#include "common/EnrollScrPrtDevices.h"
#include "common/TavRecordReader.h"
#include "common/TavTaskManager.h"
#include "common/TavTaskNotifyCallback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A server that answers every task with the same result and number.
class FixedServer : public plat::com::ComObject<ITavTaskManager> {
public:
    FixedServer(HRESULT hr, ULONG id) : hr_(hr), id_(id) {}
    HRESULT CreateTask(ULONG, ULONG, const BYTE*, ULONG, const BYTE*, ULONG* taskId) override
    {
        ++calls;
        *taskId = id_;
        return hr_;
    }
    HRESULT DeleteTask(ULONG) override { return S_OK; }
    HRESULT EnumTasks(ULONG, REFGUID, ULONG, ULONG*, ULONG*) override { return E_NOTIMPL; }
    HRESULT GetTaskInfo(ULONG, ITavTaskInfo**) override { return E_NOTIMPL; }
    int calls = 0;

private:
    HRESULT hr_;
    ULONG id_;
};

// Installs a server for the scope.
struct Installed {
    explicit Installed(ComPtr<ITavTaskManager> server)
    {
        SetTavTaskManagerFactory([server] { return server; });
    }
    ~Installed() { SetTavTaskManagerFactory({}); }
};

} // namespace

TEST(EnrollScrPrtDevices, MonitorRecordByFlagsSizesAndNames)
{
    struct Case {
        std::uint32_t autoPowerOff, screenPrint;
        ULONG size;
        bool written;
        BYTE at1594, at1595;
    } cases[] = {
        {1, 1, 1844, true, 1, 3},
        {0, 0, 4096, true, 0, 0},
        {1, 0, 1844, true, 1, 0},
        {1, 1, 1843, false, 0xEE, 0xEE},
    };
    const std::wstring model(300, L'M'), port = L"USB001";
    for (const Case& c : cases) {
        EnrollScrPrtDevices e;
        e.SetAutoPowerOff(c.autoPowerOff);
        e.SetScreenPrint(c.screenPrint);
        std::vector<BYTE> buffer(4096, 0xEE);
        ULONG size = c.size;
        ASSERT_EQ(e.FillTavUSBMonitor(buffer.data(), &size, port, model), c.written) << c.size;
        EXPECT_EQ(buffer[1594], c.at1594);
        EXPECT_EQ(buffer[1595], c.at1595);
        if (!c.written) {
            EXPECT_EQ(size, c.size);
            EXPECT_EQ(buffer[0], 0xEE) << "nothing written";
            continue;
        }
        EXPECT_EQ(size, 1844u);
        EXPECT_EQ(buffer[1844], 0xEE) << "nothing past the record";
        TavRecordReader r(buffer.data(), size);
        EXPECT_EQ(r.U32(0), 0x10000u);
        EXPECT_EQ(r.U32(4), 0x20001u);
        EXPECT_EQ(r.U32(12), 2000u);
        EXPECT_EQ(r.Wide(40, 256), std::wstring(255, L'M')) << "cut to 255";
        EXPECT_EQ(buffer[40 + 510], 0);
        EXPECT_EQ(buffer[40 + 511], 0);
        EXPECT_EQ(r.Wide(552, 256), port);
        EXPECT_EQ(r.U32(1064), 0x0022003Cu);
        EXPECT_EQ(r.U32(1068), 3u);
        EXPECT_EQ(std::vector<BYTE>(buffer.begin() + 1072, buffer.begin() + 1076),
                  (std::vector<BYTE>{0x23, 0x01, 0x00, 0x00}));
        EXPECT_EQ(r.U32(1328), 8u);
        EXPECT_EQ(buffer[1332], 0);
    }
    EnrollScrPrtDevices e;
    ULONG size = 1844;
    EXPECT_FALSE(e.FillTavUSBMonitor(nullptr, &size, port, model));
}

TEST(EnrollScrPrtDevices, ActionRecordByteForByte)
{
    EnrollScrPrtDevices e;
    std::vector<BYTE> buffer(64, 0xEE);
    ULONG size = 43;
    EXPECT_FALSE(e.FillTavAction(buffer.data(), &size));
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(size, 43u);
    size = 64;
    ASSERT_TRUE(e.FillTavAction(buffer.data(), &size));
    EXPECT_EQ(size, 44u);
    const std::vector<BYTE> expected = {
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, // version, type, flags
        0x6C, 0xEE, 0xC3, 0xC4, 0x97, 0xEC, 0x63, 0x40, 0xA4, 0x1D, 0x45, 0xDC, 0xBB, 0xC6, // product
        0xAD, 0x13,                                                                         //
        0x82, 0x8D, 0x99, 0xC2, 0x50, 0x06, 0x5E, 0x44, 0x8D, 0xD5, 0x24, 0x88, 0x5C, 0x9B, // class
        0xBD, 0xD3};
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 44), expected);
    EXPECT_EQ(buffer[44], 0xEE);
}

TEST(EnrollScrPrtDevices, CreateTaskIsTrueOnlyWithTheServersNumber)
{
    struct Case {
        bool server;
        HRESULT hr;
        ULONG id;
        bool result;
        std::int32_t taskId;
    } cases[] = {
        {true, S_OK, 5, true, 5},
        {true, E_FAIL, 9, false, -1},
        {true, S_OK, 0, false, -1},
        {false, S_OK, 0, false, -1},
    };
    for (const Case& c : cases) {
        ComPtr<FixedServer> server = plat::com::makeObject<FixedServer>(c.hr, c.id);
        std::optional<Installed> installed;
        if (c.server)
            installed.emplace(server);
        EnrollScrPrtDevices e;
        std::int32_t taskId = -1;
        EXPECT_EQ(e.CreateTask(L"USB001", L"QL-1", &taskId), c.result);
        EXPECT_EQ(taskId, c.taskId);
        EXPECT_EQ(server->calls, c.server ? 1 : 0);
        EXPECT_EQ(e.Result(), c.server ? c.hr : REGDB_E_CLASSNOTREG);
    }
}

namespace {

// A live-update server answering every notice with the same result; notes what it was told.
class FixedNotify : public plat::com::ComObject<ITavTaskNotifyCallback> {
public:
    explicit FixedNotify(HRESULT hr) : hr_(hr) {}
    HRESULT OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task) override
    {
        told.push_back({taskId, data, task == nullptr});
        return hr_;
    }
    HRESULT OnStatusNotify(ULONG, ULONG, ITavTaskInfo*) override { return E_NOTIMPL; }
    struct Told {
        ULONG task, data;
        bool noObject;
    };
    std::vector<Told> told;

private:
    HRESULT hr_;
};

} // namespace

TEST(EnrollScrPrtDevices, LiveUpdateNoticeIsTrueOnlyWhenTheServerTookIt)
{
    EnrollScrPrtDevices e;
    EXPECT_FALSE(e.NotifyLiveUpdate()) << "no server";
    for (HRESULT hr : {S_OK, E_FAIL}) {
        ComPtr<FixedNotify> server = plat::com::makeObject<FixedNotify>(hr);
        CLSID asked{};
        ASSERT_TRUE(plat::com::registerLocalServerProxy(ITavTaskNotifyCallback::iid,
                                                        [&](REFCLSID clsid, REFIID riid, void** object) {
                                                            asked = clsid;
                                                            return server->QueryInterface(riid, object);
                                                        }));
        EXPECT_EQ(e.NotifyLiveUpdate(), SUCCEEDED(hr));
        plat::com::unregisterLocalServerProxy(ITavTaskNotifyCallback::iid);
        EXPECT_EQ(asked, CLSID_LiveUpdateNotify);
        ASSERT_EQ(server->told.size(), 1u);
        EXPECT_EQ(server->told[0].task, 23u);
        EXPECT_EQ(server->told[0].data, 0u);
        EXPECT_TRUE(server->told[0].noObject);
    }
}
