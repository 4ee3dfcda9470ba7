// Environment expansion.
#include "plat/env.h"

#include "plat/folders.h"
#include "plat/path.h"
#include "plat/text.h"

#include <cstdlib>

namespace plat {
namespace {

// The value of one environment variable (case-insensitive name, as the Windows shell does).
bool lookupVariable(std::wstring_view name, std::wstring& value)
{
    std::string n = toUtf8(name);
    if (const char* v = std::getenv(n.c_str())) {
        value = fromUtf8(v);
        return true;
    }
    std::string upper = n;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (const char* v = std::getenv(upper.c_str())) {
        value = fromUtf8(v);
        return true;
    }
    if (upper == "APPDATA") {
        value = toWide(userDataDir());
        return true;
    }
    return false;
}

} // namespace

// Expands %NAME% references; an unknown or unterminated reference stays as written.
std::wstring expandEnvironment(std::wstring_view text, std::size_t maxChars)
{
    std::wstring out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t open = text.find(L'%', pos);
        if (open == std::wstring_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, open - pos));
        std::size_t close = text.find(L'%', open + 1);
        if (close == std::wstring_view::npos) {
            out.append(text.substr(open));
            break;
        }
        std::wstring value;
        std::wstring_view name = text.substr(open + 1, close - open - 1);
        if (!name.empty() && lookupVariable(name, value)) {
            out += value;
            pos = close + 1;
        } else {
            out += L'%';
            pos = open + 1;
        }
    }
    if (out.size() > maxChars)
        out.resize(maxChars);
    return out;
}

} // namespace plat
