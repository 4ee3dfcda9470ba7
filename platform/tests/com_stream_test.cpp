#include "plat/com_enum.h"
#include "plat/com_marshal.h"
#include "plat/com_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A memory stream reads what it was made with, grows on writes past its end and keeps its position.
TEST(ComStream, MemoryStreamReadsWritesAndSeeks)
{
    ComPtr<IStream> s;
    ASSERT_EQ(plat::com::createMemoryStream("abcdef", 6, s.put()), S_OK);
    char buf[8] = {};
    ULONG n = 0;
    ASSERT_EQ(s->Read(buf, 4, &n), S_OK);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    ASSERT_EQ(s->Read(buf, 8, &n), S_OK);
    EXPECT_EQ(n, 2u);

    ULONGLONG pos = 99;
    ASSERT_EQ(s->Seek(-1, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos, 5u);
    ASSERT_EQ(s->Write("XYZ", 3, &n), S_OK);
    EXPECT_EQ(n, 3u);
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Read(buf, 8, &n), S_OK);
    EXPECT_EQ(std::string(buf, n), "abcdeXYZ");

    EXPECT_EQ(s->Seek(-9, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->Seek(0, 7, &pos), STG_E_INVALIDFUNCTION);
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos, 8u);

    ComPtr<ISequentialStream> seq;
    EXPECT_EQ(s.as(seq), S_OK);
}

// The marshal stream carries a reference only: its byte methods are not there.
TEST(ComStream, MarshalStreamHasNoBytes)
{
    ComPtr<IStream> probe;
    ASSERT_EQ(plat::com::createMemoryStream(nullptr, 0, probe.put()), S_OK);
    IStream* marshal = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IStream::iid, probe.get(), &marshal), S_OK);
    char c = 0;
    ULONG n = 7;
    EXPECT_EQ(marshal->Read(&c, 1, &n), E_NOTIMPL);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(marshal->Write(&c, 1, &n), E_NOTIMPL);
    EXPECT_EQ(marshal->Seek(0, STREAM_SEEK_SET, nullptr), E_NOTIMPL);
    ComPtr<IStream> back;
    EXPECT_EQ(CoGetInterfaceAndReleaseStream(marshal, IStream::iid, back.putVoid()), S_OK);
    EXPECT_EQ(back.get(), probe.get());
}

// The string enumerator hands out copies in order, skips, starts over and clones its place.
TEST(ComStream, StringEnumeratorWalksItsList)
{
    ComPtr<IEnumString> e;
    ASSERT_EQ(plat::com::createStringEnumerator({L"a", L"bb", L"ccc"}, e.put()), S_OK);
    wchar_t* got[3] = {};
    ULONG n = 0;
    ASSERT_EQ(e->Next(2, got, &n), S_OK);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(std::wstring(got[0]), L"a");
    EXPECT_EQ(std::wstring(got[1]), L"bb");
    CoTaskMemFree(got[0]);
    CoTaskMemFree(got[1]);

    ComPtr<IEnumString> copy;
    ASSERT_EQ(e->Clone(copy.put()), S_OK);
    ASSERT_EQ(e->Next(3, got, &n), S_FALSE);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(std::wstring(got[0]), L"ccc");
    CoTaskMemFree(got[0]);

    ASSERT_EQ(copy->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(std::wstring(got[0]), L"ccc");
    CoTaskMemFree(got[0]);

    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(2), S_OK);
    EXPECT_EQ(e->Skip(2), S_FALSE);
    EXPECT_EQ(e->Next(1, got, &n), S_FALSE);
    EXPECT_EQ(n, 0u);
}

} // namespace
