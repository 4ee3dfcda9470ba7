// The image processor's event sink: which events become which posted messages.
#include "CZeloEventHandler.h"

#include <plat/msgwindow.h>
#include <plat/com_typeinfo.h>
#include <plat/variant.h>

#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

namespace {

using Posted = std::tuple<UINT, plat::WPARAM, plat::LPARAM>;

// A window that records what reaches it.
struct Recorder {
    std::vector<Posted> seen;
    plat::MessageWindow window{[this](UINT m, plat::WPARAM w, plat::LPARAM l, plat::LRESULT&) {
        if (m >= 0xC000)
            seen.emplace_back(m, w, l);
        return true;
    }};
};

// Invokes a DISPID with its arguments in DISPPARAMS order (position 0 first).
HRESULT Invoke(CZeloEventHandler& sink, DISPID id, std::vector<LONG> args)
{
    std::vector<VARIANT> values;
    for (LONG a : args)
        values.emplace_back(a);
    DISPPARAMS params{};
    params.rgvarg = values.data();
    params.cArgs = static_cast<UINT>(values.size());
    return sink.Invoke(id, IID_NULL, 0, 1, &params, nullptr, nullptr, nullptr);
}

} // namespace

TEST(ZeloEventHandler, EventsBecomeTheirPostedMessages)
{
    const UINT done = plat::registerWindowMessage(L"Zelo Event complete post message");
    const UINT progress = plat::registerWindowMessage(L"Zelo Image Engine Progress");
    const UINT name = plat::registerWindowMessage(L"Zelo Image Engine Progress Name");
    struct Case {
        const char* what;
        UINT completion, progress, name;
        bool window;
        DISPID id;
        std::vector<LONG> args;
        std::vector<Posted> expected;
    } cases[] = {
        {"progress positions", done, progress, name, true, 2, {40, 75, 7}, {{progress, 75, 40}, {name, 7, 0}}},
        {"completion status", done, progress, name, true, 1, {LONG(0x80004005)}, {{done, 0x80004005u, 0}}},
        {"completion without its message", 0, progress, name, true, 1, {0}, {}},
        {"progress without a completion message", 0, progress, name, true, 2, {1, 2, 3}, {{progress, 2, 1}, {name, 3, 0}}},
        {"one progress message only", done, progress, 0, true, 2, {1, 2, 3}, {}},
        {"destroyed window", done, progress, name, false, 1, {0}, {}},
        {"another DISPID", done, progress, name, true, 3, {0}, {}},
    };
    for (const Case& c : cases) {
        Recorder r;
        const plat::HWND hwnd = r.window.create();
        auto sink = plat::com::makeObject<CZeloEventHandler>();
        sink->SetTargetWindow(hwnd);
        sink->SetNotifyMessages(c.completion, c.progress, c.name);
        if (!c.window)
            r.window.destroy();
        const HRESULT hr = Invoke(*sink, c.id, c.args);
        EXPECT_EQ(hr, c.id <= 2 ? S_OK : DISP_E_MEMBERNOTFOUND) << c.what;
        plat::dispatchMessages();
        EXPECT_EQ(r.seen, c.expected) << c.what;
    }
}

TEST(ZeloEventHandler, EventsFromAnotherThreadArriveInOrder)
{
    Recorder r;
    auto sink = plat::com::makeObject<CZeloEventHandler>();
    sink->SetTargetWindow(r.window.create());
    sink->SetNotifyMessages(0xC100, 0xC101, 0xC102);
    std::thread fire([&] {
        for (LONG i = 0; i < 50; ++i)
            sink->EvProgressChanged(i, i, i);
        sink->EvCompleted(0);
    });
    fire.join();
    plat::dispatchMessages();
    ASSERT_EQ(r.seen.size(), 101u);
    EXPECT_EQ(std::get<0>(r.seen.back()), 0xC100u);
    for (std::size_t i = 0; i < 100; i += 2)
        EXPECT_EQ(std::get<1>(r.seen[i]), i / 2);
}

TEST(ZeloEventHandler, DispatchFacts)
{
    auto sink = plat::com::makeObject<CZeloEventHandler>();
    EXPECT_EQ(sink->GetTypeInfoCount(nullptr), E_POINTER);
    UINT count = 0;
    EXPECT_EQ(sink->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(sink->GetTypeInfo(0, 0, info.put()), S_OK);
    TYPEATTR attr{};
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr.guid, DIID__IZeloImageProcessorEvents_CALDER);
    const wchar_t* names[] = {L"EvProgressChanged"};
    DISPID id = 0;
    EXPECT_EQ(sink->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 2);
    ComPtr<IUnknown> events;
    EXPECT_EQ(sink->QueryInterface(DIID__IZeloImageProcessorEvents_CALDER, events.putVoid()), S_OK);
}
