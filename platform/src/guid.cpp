// Text forms and creation of GUIDs.
#include "plat/guid.h"

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace plat::com {

// The braced (or bare) text with upper-case digits.
std::string formatGuidA(const GUID& g, bool braces)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X%s", braces ? "{" : "",
                  g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7], braces ? "}" : "");
    return buf;
}

// The braced (or bare) text with upper-case digits, as wide text.
std::wstring formatGuid(const GUID& g, bool braces)
{
    auto a = formatGuidA(g, braces);
    return std::wstring(a.begin(), a.end());
}

// A random GUID of version 4 from the system's random source.
GUID newGuid()
{
    std::uint8_t b[16] = {};
    bool ok = false;
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ok = ::read(fd, b, sizeof b) == static_cast<ssize_t>(sizeof b);
        ::close(fd);
    }
    if (!ok) {
        std::random_device rd;
        for (auto& x : b)
            x = static_cast<std::uint8_t>(rd());
    }
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    GUID g;
    g.Data1 = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    g.Data2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
    g.Data3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = b[8 + i];
    return g;
}

} // namespace plat::com

// Writes the braced text with its zero into buf.
int StringFromGUID2(REFGUID g, wchar_t* buf, int size)
{
    if (!buf || size < 39)
        return 0;
    auto text = plat::com::formatGuid(g);
    std::copy(text.begin(), text.end(), buf);
    buf[text.size()] = L'\0';
    return static_cast<int>(text.size() + 1);
}

// Parses the braced text of a class id.
HRESULT CLSIDFromString(const wchar_t* text, CLSID* out)
{
    if (!out)
        return E_INVALIDARG;
    auto g = text ? plat::com::parseGuid(std::wstring_view(text)) : std::nullopt;
    if (!g || text[0] != L'{')
        return CO_E_CLASSSTRING;
    *out = *g;
    return S_OK;
}

// Parses the braced text of an interface id.
HRESULT IIDFromString(const wchar_t* text, IID* out)
{
    if (!out)
        return E_INVALIDARG;
    auto g = text ? plat::com::parseGuid(std::wstring_view(text)) : std::nullopt;
    if (!g || text[0] != L'{')
        return E_INVALIDARG;
    *out = *g;
    return S_OK;
}

// A new random GUID.
HRESULT CoCreateGuid(GUID* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = plat::com::newGuid();
    return S_OK;
}
