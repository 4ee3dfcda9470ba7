// The interfaces of the test library's class, shared by the library and the tests.
#pragma once

#include "plat/com.h"
#include "plat/variant.h"

struct IGreeter : IUnknown {
    static constexpr IID iid = plat::com::guid("{5B0C8E51-3D7A-4F0E-9C61-2A9D7E4B1C01}");
    // Writes "Hello, <name>" into a new string.
    virtual HRESULT Greet(const BSTR& name, BSTR* greeting) = 0;

protected:
    ~IGreeter() = default;
};

struct IGreeter2 : IGreeter {
    static constexpr IID iid = plat::com::guid("{5B0C8E51-3D7A-4F0E-9C61-2A9D7E4B1C02}");
    // The number of greetings this object gave.
    virtual HRESULT Count(LONG* count) = 0;

protected:
    ~IGreeter2() = default;
};

template <> struct plat::com::InterfaceBase<IGreeter2> {
    using type = IGreeter;
};

// Served by the library.
inline constexpr CLSID CLSID_TestGreeter = plat::com::guid("{5B0C8E51-3D7A-4F0E-9C61-2A9D7E4B1C10}");
// Registered to the library in tests but not served by it.
inline constexpr CLSID CLSID_TestNotServed = plat::com::guid("{5B0C8E51-3D7A-4F0E-9C61-2A9D7E4B1C11}");
