// Macro tokens in values.
#include "OEMFramework/CMacroResolver.h"

#include "OEMFramework/OEMText.h"

#include <set>

namespace {
const std::wstring kOpen = L"^[";
const std::wstring kClose = L"]^";

// Every distinct token of a value, sorted.
std::set<std::wstring> tokensOf(const std::wstring& v)
{
    std::set<std::wstring> out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t open = v.find(kOpen, pos);
        if (open == std::wstring::npos)
            break;
        std::size_t close = v.find(kClose, open);
        if (close == std::wstring::npos)
            break;
        out.insert(v.substr(open, close + kClose.size() - open));
        pos = close + kClose.size();
    }
    return out;
}

// Replaces every occurrence of `from` in `s` by `to`.
void replaceAll(std::wstring& s, const std::wstring& from, const std::wstring& to)
{
    for (std::size_t p = 0; (p = s.find(from, p)) != std::wstring::npos; p += to.size())
        s.replace(p, from.size(), to);
}
} // namespace

// The text of one token: through its alias (when it has one) or itself as the path; cached.
std::wstring CMacroResolver::tokenText(const std::wstring& token, const Lookup& lookup)
{
    auto hit = m_mapCache.find(token);
    if (hit != m_mapCache.end())
        return hit->second;
    std::wstring aliasKey = oemtext::contains(token, L"oem.aliases") ? token : L"oem.aliases." + token;
    std::wstring path;
    if (m_oAliases.GetValue(aliasKey, path) < 0 || path.empty())
        path = token;
    std::wstring text;
    long hr = lookup(path, text);
    if (hr < 0 || text.empty())
        text = token;
    m_mapCache[token] = text;
    return text;
}

// Replaces tokens pass by pass until nothing changes; stops after a bounded number of passes or
// before a value would grow past the length bound, so self-referring tokens end.
std::wstring CMacroResolver::Resolve(std::wstring value, const Lookup& lookup)
{
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        std::wstring next = value;
        bool changed = false;
        for (const std::wstring& token : tokensOf(value)) {
            std::wstring text = tokenText(token, lookup);
            // a token whose text holds the token itself would never end: it stays as written
            if (text == token || oemtext::contains(text, token))
                continue;
            replaceAll(next, token, text);
            changed = true;
            if (next.size() > kMaxLength)
                return value;
        }
        if (!changed || next == value)
            break;
        value = std::move(next);
    }
    return value;
}
