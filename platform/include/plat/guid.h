// Globally unique identifiers: the numeric form, the braced registry text
// "{93FF4EBE-57C2-4D64-BB32-683BD249FEA3}" and the bare text without braces.
#pragma once

#include "plat/types.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
    // Orders by the numeric fields, for ordered containers.
    friend constexpr bool operator<(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1)
            return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2)
            return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3)
            return a.Data3 < b.Data3;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return a.Data4[i] < b.Data4[i];
        return false;
    }
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
inline constexpr CLSID CLSID_NULL{};

namespace plat::com {

namespace detail {

template <class Char> constexpr int hexValue(Char c)
{
    if (c >= Char('0') && c <= Char('9'))
        return int(c - Char('0'));
    if (c >= Char('a') && c <= Char('f'))
        return int(c - Char('a')) + 10;
    if (c >= Char('A') && c <= Char('F'))
        return int(c - Char('A')) + 10;
    return -1;
}

// Parses the braced or the bare text form, hexadecimal digits in either case.
template <class Char> constexpr std::optional<GUID> parse(std::basic_string_view<Char> s)
{
    if (s.size() == 38) {
        if (s.front() != Char('{') || s.back() != Char('}'))
            return std::nullopt;
        s = s.substr(1, 36);
    }
    if (s.size() != 36)
        return std::nullopt;
    std::uint8_t bytes[16] = {};
    std::size_t at = 0;
    for (int b = 0; b < 16; ++b) {
        if (at == 8 || at == 13 || at == 18 || at == 23) {
            if (s[at] != Char('-'))
                return std::nullopt;
            ++at;
        }
        int hi = hexValue(s[at]), lo = hexValue(s[at + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[b] = static_cast<std::uint8_t>(hi * 16 + lo);
        at += 2;
    }
    GUID g;
    g.Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
              (std::uint32_t(bytes[2]) << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    return g;
}

} // namespace detail

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" or the same without braces; nullopt otherwise.
inline std::optional<GUID> parseGuid(std::wstring_view text)
{
    return detail::parse(text);
}
inline std::optional<GUID> parseGuid(std::string_view text)
{
    return detail::parse(text);
}

// A GUID from its text at compile time, for constants: constexpr CLSID CLSID_X = plat::com::guid("{...}").
// Throws std::invalid_argument at run time on bad text (a compile error in a constant).
constexpr GUID guid(std::string_view text)
{
    auto g = detail::parse(text);
    if (!g)
        throw std::invalid_argument("malformed GUID text");
    return *g;
}

// The braced text with upper-case digits, or the bare text when braces is false.
std::wstring formatGuid(const GUID& g, bool braces = true);
// The same in narrow characters.
std::string formatGuidA(const GUID& g, bool braces = true);
// A new random (version 4) GUID.
GUID newGuid();

} // namespace plat::com

template <> struct std::hash<GUID> {
    std::size_t operator()(const GUID& g) const noexcept
    {
        std::uint64_t h = (std::uint64_t(g.Data1) << 32) | (std::uint64_t(g.Data2) << 16) | g.Data3;
        for (auto b : g.Data4)
            h = (h ^ b) * 0x100000001B3ull;
        return std::hash<std::uint64_t>{}(h);
    }
};

// Familiar calls over the above.
// Writes the braced text into buf of size characters; the count written with its zero, or 0 when short.
int StringFromGUID2(REFGUID g, wchar_t* buf, int size);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
// Parses braced text into *out; CO_E_CLASSSTRING (CLSID) or E_INVALIDARG (IID) on bad text.
HRESULT CLSIDFromString(const wchar_t* text, CLSID* out);
HRESULT IIDFromString(const wchar_t* text, IID* out);
HRESULT CoCreateGuid(GUID* out);
inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return a == b;
}
inline bool IsEqualIID(REFIID a, REFIID b)
{
    return a == b;
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b)
{
    return a == b;
}
