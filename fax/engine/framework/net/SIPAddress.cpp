// IP addresses and their text forms.
#include "net/SIPAddress.h"

#include "core/VFStringRoutines.h"

#include <cstring>
#include <cwctype>
#include <string>

#include <arpa/inet.h>

namespace VeltorFramework::NetSDK {
namespace {

bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Exactly four decimal parts 0-255, ending at the end or a blank.
bool parseIPv4(const wchar_t* t, std::uint8_t out[4])
{
    for (int part = 0; part < 4; ++part) {
        if (part && *t++ != L'.')
            return false;
        if (*t < L'0' || *t > L'9')
            return false;
        unsigned v = 0;
        int digits = 0;
        while (*t >= L'0' && *t <= L'9') {
            v = v * 10 + static_cast<unsigned>(*t++ - L'0');
            if (++digits > 3 || v > 255)
                return false;
        }
        out[part] = static_cast<std::uint8_t>(v);
    }
    return *t == 0 || isBlank(*t);
}

// IPv6 text with an optional "%decimal" scope.
bool parseIPv6(std::wstring text, std::uint8_t out[16], std::uint32_t& scope)
{
    scope = 0;
    bool bracketed = !text.empty() && text.front() == L'[';
    if (bracketed) {
        if (text.size() < 2 || text.back() != L']')
            return false;
        text = text.substr(1, text.size() - 2);
    }
    std::size_t pct = text.find(L'%');
    if (bracketed && pct == std::wstring::npos)
        return false;
    if (pct != std::wstring::npos) {
        std::wstring digits = text.substr(pct + 1);
        if (digits.empty() || digits.size() > 10)
            return false;
        unsigned long long v = 0;
        for (wchar_t c : digits) {
            if (c < L'0' || c > L'9')
                return false;
            v = v * 10 + static_cast<unsigned>(c - L'0');
        }
        if (v > 0xFFFFFFFFull)
            return false;
        scope = static_cast<std::uint32_t>(v);
        text.resize(pct);
    }
    std::string narrow;
    for (wchar_t c : text) {
        if (c > 0x7F)
            return false;
        narrow.push_back(static_cast<char>(c));
    }
    return ::inet_pton(AF_INET6, narrow.c_str(), out) == 1;
}

std::wstring dotted(const std::uint8_t* b)
{
    wchar_t s[20];
    VFStringRoutines::Sprintf(s, 20, L"%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return s;
}

bool allZero(const std::uint8_t* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

} // namespace

SIPAddress::SIPAddress(SNet::Family family) : family_(family) {}

SIPAddress SIPAddress::fromIPv4Bytes(const std::uint8_t bytes[4])
{
    SIPAddress a(SNet::IPv4);
    std::memcpy(a.bytes_, bytes, 4);
    return a;
}

SIPAddress SIPAddress::fromIPv6Bytes(const std::uint8_t bytes[16], std::uint32_t scopeId)
{
    SIPAddress a(SNet::IPv6);
    std::memcpy(a.bytes_, bytes, 16);
    a.scopeId_ = scopeId;
    return a;
}

SIPAddress SIPAddress::fromIPv6Halves(std::uint64_t high, std::uint64_t low, std::uint32_t scopeId)
{
    SIPAddress a(SNet::IPv6);
    for (int i = 0; i < 8; ++i) {
        a.bytes_[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
        a.bytes_[8 + i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    }
    a.scopeId_ = scopeId;
    return a;
}

SIPAddress SIPAddress::broadcastIPv4()
{
    const std::uint8_t all[4] = {255, 255, 255, 255};
    return fromIPv4Bytes(all);
}

bool SIPAddress::FromString(const wchar_t* text, SIPAddress& out)
{
    if (!text)
        return false;
    std::uint8_t b[16];
    if (parseIPv4(text, b)) {
        out = fromIPv4Bytes(b);
        return true;
    }
    std::uint32_t scope = 0;
    if (parseIPv6(text, b, scope)) {
        out = fromIPv6Bytes(b, scope);
        return true;
    }
    return false;
}

SWString SIPAddress::toString(bool withScope) const
{
    std::wstring s;
    if (family_ == SNet::IPv4) {
        s = dotted(bytes_);
    } else if (allZero(bytes_, 10) && bytes_[10] == 0xFF && bytes_[11] == 0xFF) {
        s = L"::ffff:" + dotted(bytes_ + 12);
    } else if (isV4Compatible()) {
        s = L"::" + dotted(bytes_ + 12);
    } else {
        std::uint16_t g[8];
        for (int i = 0; i < 8; ++i)
            g[i] = static_cast<std::uint16_t>(bytes_[2 * i] << 8 | bytes_[2 * i + 1]);
        int bestAt = -1, bestLen = 0;
        for (int i = 0; i < 8;) {
            if (g[i]) {
                ++i;
                continue;
            }
            int j = i;
            while (j < 8 && !g[j])
                ++j;
            if (j - i > bestLen) {
                bestAt = i;
                bestLen = j - i;
            }
            i = j;
        }
        if (bestLen < 2)
            bestAt = -1;
        for (int i = 0; i < 8; ++i) {
            if (i == bestAt) {
                s += L"::";
                i += bestLen - 1;
                continue;
            }
            if (!s.empty() && s.back() != L':')
                s += L':';
            wchar_t h[8];
            VFStringRoutines::Sprintf(h, 8, L"%x", g[i]);
            s += h;
        }
    }
    if (withScope && family_ == SNet::IPv6 && scopeId_) {
        wchar_t sc[16];
        VFStringRoutines::Sprintf(sc, 16, L"%%%u", scopeId_);
        s += sc;
    }
    SWString out;
    out.assign(s.c_str(), s.size());
    return out;
}

bool SIPAddress::isAny() const
{
    return allZero(bytes_, static_cast<int>(length()));
}

bool SIPAddress::isLoopback() const
{
    if (family_ == SNet::IPv4)
        return bytes_[0] == 127;
    return allZero(bytes_, 15) && bytes_[15] == 1;
}

bool SIPAddress::isLinkLocal() const
{
    if (family_ == SNet::IPv4)
        return bytes_[0] == 169 && bytes_[1] == 254;
    return bytes_[0] == 0xFE && (bytes_[1] & 0xC0) == 0x80;
}

bool SIPAddress::isV4Mapped() const
{
    if (family_ == SNet::IPv4)
        return true;
    return allZero(bytes_, 10) && bytes_[10] == 0xFF && bytes_[11] == 0xFF;
}

bool SIPAddress::isV4Compatible() const
{
    if (family_ == SNet::IPv4)
        return true;
    if (!allZero(bytes_, 12))
        return false;
    bool zero = allZero(bytes_ + 12, 4);
    bool one = allZero(bytes_ + 12, 3) && bytes_[15] == 1;
    return !zero && !one;
}

bool SIPAddress::toIPv4(std::uint32_t& value) const
{
    const std::uint8_t* b = nullptr;
    if (family_ == SNet::IPv4)
        b = bytes_;
    else if ((isV4Mapped() || isV4Compatible()))
        b = bytes_ + 12;
    if (!b)
        return false;
    value = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    return true;
}

bool SIPAddress::setScopeId(std::uint32_t scopeId)
{
    if (family_ == SNet::IPv4)
        return false;
    scopeId_ = scopeId;
    return true;
}

bool SIPAddress::copyPrefix(const SIPAddress& other)
{
    if (family_ != SNet::IPv6 || other.family_ != SNet::IPv6)
        return false;
    std::memcpy(bytes_, other.bytes_, 8);
    return true;
}

bool operator==(const SIPAddress& a, const SIPAddress& b)
{
    return a.family_ == b.family_ && std::memcmp(a.bytes_, b.bytes_, a.length()) == 0 && a.scopeId_ == b.scopeId_;
}

bool operator<(const SIPAddress& a, const SIPAddress& b)
{
    if (a.family_ != b.family_)
        return a.family_ == SNet::IPv4;
    int c = std::memcmp(a.bytes_, b.bytes_, a.length());
    if (c)
        return c < 0;
    return a.scopeId_ < b.scopeId_;
}

} // namespace VeltorFramework::NetSDK
