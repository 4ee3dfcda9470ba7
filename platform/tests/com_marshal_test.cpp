// Interfaces handed to another thread through a stream: one reference travels, taken once.
#include "plat/com_marshal.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct IPing : IUnknown {
    static constexpr IID iid = plat::com::guid("{5B0C4B73-0C1F-4F8E-9E0B-7D1C2A4E6F10}");
    virtual int Answer() = 0;

protected:
    ~IPing() = default;
};

int g_alive = 0;

class Ping : public plat::com::ComObject<IPing> {
public:
    Ping() { ++g_alive; }
    ~Ping() override { --g_alive; }
    int Answer() override { return 7; }
};

} // namespace

TEST(ComMarshal, OneReferenceTravelsAndIsTakenOnce)
{
    {
        ComPtr<IPing> ping = plat::com::makeObject<Ping>();
        IStream* none = nullptr;
        EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IStream::iid, ping.get(), &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
        IStream* stream = nullptr;
        ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IPing::iid, ping.get(), &stream), S_OK);
        ping = nullptr;
        EXPECT_EQ(g_alive, 1) << "the stream keeps the object";
        int answer = 0;
        std::thread([&] {
            ComPtr<IPing> out;
            if (CoGetInterfaceAndReleaseStream(stream, IPing::iid, out.putVoid()) == S_OK)
                answer = out->Answer();
        }).join();
        EXPECT_EQ(answer, 7);
    }
    EXPECT_EQ(g_alive, 0);

    ComPtr<IPing> ping = plat::com::makeObject<Ping>();
    IStream* stream = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IPing::iid, ping.get(), &stream), S_OK);
    ping = nullptr;
    EXPECT_EQ(CoReleaseMarshalData(stream), S_OK);
    EXPECT_EQ(g_alive, 0) << "released data drops the reference";
    EXPECT_EQ(CoReleaseMarshalData(stream), E_UNEXPECTED);
    void* out = nullptr;
    EXPECT_EQ(CoGetInterfaceAndReleaseStream(stream, IPing::iid, &out), E_UNEXPECTED);
    EXPECT_EQ(out, nullptr);
}
