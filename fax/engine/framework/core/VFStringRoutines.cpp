// The framework's formatter.
#include "core/VFStringRoutines.h"

#include "plat/text.h"

#include <cstdint>
#include <cwchar>
#include <string>

namespace VeltorFramework::VFStringRoutines {
namespace {

// Appends to the caller's buffer, keeping room for the terminator.
class Sink {
public:
    Sink(wchar_t* out, std::size_t capacity) : out_(out), capacity_(capacity) {}
    void put(wchar_t c)
    {
        if (out_ && n_ + 1 < capacity_)
            out_[n_++] = c;
    }
    void put(const std::wstring& s)
    {
        for (wchar_t c : s)
            put(c);
    }
    void repeat(wchar_t c, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            put(c);
    }
    std::size_t finish()
    {
        if (out_ && capacity_)
            out_[n_] = 0;
        return n_;
    }

private:
    wchar_t* out_;
    std::size_t capacity_;
    std::size_t n_ = 0;
};

// The digits of `v` in `base`, upper or lower case.
std::wstring digits(std::uint32_t v, unsigned base, bool upper)
{
    const wchar_t* set = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
    std::wstring s;
    do {
        s.insert(s.begin(), set[v % base]);
        v /= base;
    } while (v);
    return s;
}

// Narrow text in the current code page as wide text.
std::wstring fromNarrow(std::string_view s)
{
    return plat::fromCodePage(s);
}

} // namespace

std::size_t Vsprintf(wchar_t* out, std::size_t capacity, const wchar_t* format, va_list args)
{
    Sink sink(out, capacity);
    if (!format)
        return sink.finish();
    for (const wchar_t* f = format; *f; ++f) {
        if (*f != L'%') {
            sink.put(*f);
            continue;
        }
        ++f;
        if (!*f)
            break;
        bool left = false, plus = false, alt = false, zero = false;
        if (*f == L'-') {
            left = true;
            ++f;
        }
        if (*f == L'+') {
            plus = true;
            ++f;
        }
        if (*f == L'#') {
            alt = true;
            ++f;
        }
        while (*f == L'0') {
            zero = true;
            ++f;
        }
        std::size_t width = 0;
        while (*f >= L'0' && *f <= L'9')
            width = width * 10 + static_cast<std::size_t>(*f++ - L'0');
        if (*f == L'.') {
            ++f;
            while (*f >= L'0' && *f <= L'9')
                ++f;
        }
        bool t = false, l = false;
        if (*f == L't') {
            t = true;
            ++f;
        }
        if (*f == L'l') {
            l = true;
            ++f;
        }
        if (!*f)
            break;
        std::wstring sign, prefix, body;
        switch (*f) {
        case L'%':
            sink.put(L'%');
            continue;
        case L'd':
        case L'i': {
            std::int32_t v = va_arg(args, std::int32_t);
            std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
            body = digits(magnitude, 10, false);
            if (v < 0)
                sign = L"-";
            else if (plus && v > 0)
                sign = L"+";
            break;
        }
        case L'u':
            body = digits(va_arg(args, std::uint32_t), 10, false);
            break;
        case L'x':
        case L'X': {
            std::uint32_t v = va_arg(args, std::uint32_t);
            body = digits(v, 16, *f == L'X');
            if (alt)
                prefix = *f == L'X' ? L"0X" : L"0x";
            break;
        }
        case L'o':
        case L'O': {
            std::uint32_t v = va_arg(args, std::uint32_t);
            body = digits(v, 8, false);
            if (alt)
                prefix = L"0";
            break;
        }
        case L'c': {
            if (t || l) {
                body.assign(1, static_cast<wchar_t>(va_arg(args, wint_t)));
            } else {
                char c = static_cast<char>(va_arg(args, int));
                body = fromNarrow(std::string_view(&c, 1));
            }
            break;
        }
        case L's': {
            if (t || l) {
                const wchar_t* s = va_arg(args, const wchar_t*);
                if (s)
                    body = s;
                else if (l && !t)
                    body = L"(null)";
            } else {
                const char* s = va_arg(args, const char*);
                if (s)
                    body = fromNarrow(s);
            }
            break;
        }
        default:
            sink.put(L'%');
            sink.put(*f);
            continue;
        }
        std::size_t used = sign.size() + prefix.size() + body.size();
        std::size_t pad = width > used ? width - used : 0;
        if (left) {
            sink.put(sign);
            sink.put(prefix);
            sink.put(body);
            sink.repeat(L' ', pad);
        } else if (zero) {
            sink.put(sign);
            sink.put(prefix);
            sink.repeat(L'0', pad);
            sink.put(body);
        } else {
            sink.repeat(L' ', pad);
            sink.put(sign);
            sink.put(prefix);
            sink.put(body);
        }
    }
    return sink.finish();
}

std::size_t Sprintf(wchar_t* out, std::size_t capacity, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::size_t n = Vsprintf(out, capacity, format, args);
    va_end(args);
    return n;
}

} // namespace VeltorFramework::VFStringRoutines
