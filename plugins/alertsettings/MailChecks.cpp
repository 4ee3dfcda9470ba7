#include "MailChecks.h"

#include <cwctype>
#include <vector>

#include "plat/resolve.h"
#include "plat/text.h"

namespace {

// The text cut at every ".", empty pieces kept.
std::vector<std::wstring> groups(const std::wstring& text)
{
    std::vector<std::wstring> out(1);
    for (wchar_t c : text) {
        if (c == L'.')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

} // namespace

// Length, characters, three dots and the group values.
bool IsValidIPv4Text(const std::wstring& text)
{
    if (text.size() < 7 || text.size() > 15)
        return false;
    int digits = 0;
    int dots = 0;
    for (wchar_t c : text) {
        if (c >= L'0' && c <= L'9') {
            if (++digits > 3)
                return false;
        } else if (c == L'.' && digits > 0) {
            digits = 0;
            ++dots;
        } else {
            return false;
        }
    }
    if (dots != 3)
        return false;
    for (const std::wstring& g : groups(text))
        if (!g.empty() && std::stoi(g) >= 256)
            return false;
    return true;
}

// Four numbers: no "this network", multicast or reserved first number, no network or broadcast last one.
bool ValidateServerIP(const std::wstring& text)
{
    if (!IsValidIPv4Text(text))
        return false;
    const std::vector<std::wstring> g = groups(text);
    if (g.size() != 4)
        return false;
    for (const std::wstring& part : g)
        if (part.empty())
            return false;
    const int first = std::stoi(g[0]);
    const int fourth = std::stoi(g[3]);
    return first != 0 && first < 224 && fourth != 0 && fourth <= 254;
}

// A name (starting with a letter, a trailing line break cut) or an address, through the resolver.
HRESULT ResolveHostAddress(const std::wstring& text, std::wstring& address)
{
    std::wstring name = text;
    if (!name.empty() && std::iswalpha(static_cast<wint_t>(name.front())))
        while (!name.empty() && (name.back() == L'\n' || name.back() == L'\r'))
            name.pop_back();
    std::vector<plat::ResolvedAddress> found;
    if (name.empty() || plat::resolveHost(plat::toUtf8(name), AF_INET, found) != 0 || found.empty())
        return E_FAIL;
    address = plat::fromUtf8(found.front().text);
    return S_OK;
}

// As typed, or resolved.
bool IsUsableServer(const std::wstring& text)
{
    if (ValidateServerIP(text))
        return true;
    std::wstring address;
    return SUCCEEDED(ResolveHostAddress(text, address)) && ValidateServerIP(address);
}

// The positions of "@" and "." and no blank.
bool IsValidEmailAddress(const std::wstring& text)
{
    if (text.empty())
        return true;
    const std::size_t firstAt = text.find(L'@');
    const std::size_t lastAt = text.rfind(L'@');
    const std::size_t lastDot = text.rfind(L'.');
    if (firstAt == std::wstring::npos || lastDot == std::wstring::npos)
        return false;
    if (firstAt == 0 || lastAt == text.size() - 1 || lastDot == text.size() - 1)
        return false;
    return text.find(L' ') == std::wstring::npos;
}
