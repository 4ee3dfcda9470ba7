// The identities of the frame's test library: an aggregatable class and one that refuses it.
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"

struct IFrameTest : IUnknown {
    static constexpr IID iid = plat::com::guid("{3C1D5E7F-9A2B-4C6D-8E0F-1A2B3C4D5E60}");
    // The number of live objects of the library.
    virtual LONG Live() = 0;

protected:
    ~IFrameTest() = default;
};

inline constexpr CLSID CLSID_FrameTestAgg = plat::com::guid("{3C1D5E7F-9A2B-4C6D-8E0F-1A2B3C4D5E61}");
inline constexpr CLSID CLSID_FrameTestPlain = plat::com::guid("{3C1D5E7F-9A2B-4C6D-8E0F-1A2B3C4D5E62}");
inline constexpr GUID LIBID_FrameTestLib = plat::com::guid("{3C1D5E7F-9A2B-4C6D-8E0F-1A2B3C4D5E63}");

inline const plat::com::InterfaceInfo kIFrameTestInfo{
    L"IFrameTest", IFrameTest::iid, L"IFrameTest Interface", {{L"Live", 1, {}, L"method Live"}}};
inline const plat::com::TypeLibInfo kFrameTestLib{
    L"FrameTestLib",
    LIBID_FrameTestLib,
    L"1.0",
    0x409,
    L"FrameTest 1.0 Type Library",
    {&kIFrameTestInfo},
    {{L"FrameTestAgg", CLSID_FrameTestAgg, L"FrameTestAgg Class", IFrameTest::iid, std::nullopt},
     {L"FrameTestPlain", CLSID_FrameTestPlain, L"FrameTestPlain Class", IFrameTest::iid, std::nullopt}}};
