#include "plat/text.h"
#include "plat/nocase.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <iconv.h>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace plat {
namespace {

static_assert(sizeof(wchar_t) == 4, "wide strings hold one code point per wchar_t");

constexpr char32_t kReplacement = 0xFFFD;

// One character with A-Z made a-z.
template <typename Char> Char lowerAscii(Char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

// One character with a-z made A-Z.
template <typename Char> Char upperAscii(Char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

// Whether a code point is a Unicode scalar value (in range and not a surrogate).
bool isScalar(char32_t c)
{
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

// The UTF-8 length of the wide text, a value that is no scalar counted as U+FFFD; `lost` is set when
// there is such a value.
std::size_t utf8Length(std::wstring_view text, bool& lost)
{
    std::size_t n = 0;
    for (wchar_t w : text) {
        const auto c = static_cast<std::uint32_t>(w);
        if (c < 0x80) {
            n += 1;
        } else if (c < 0x800) {
            n += 2;
        } else if (c < 0x10000) {
            n += 3;
            lost = lost || (c >= 0xD800 && c <= 0xDFFF);
        } else if (c <= 0x10FFFF) {
            n += 4;
        } else {
            n += 3;
            lost = true;
        }
    }
    return n;
}

// The length of the text's leading run of ASCII characters, looked at eight at a time.
std::size_t asciiPrefix(std::wstring_view text)
{
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint32_t any = 0;
        for (std::size_t k = 0; k < 8; ++k)
            any |= static_cast<std::uint32_t>(text[i + k]);
        if (any >= 0x80)
            break;
    }
    while (i < text.size() && static_cast<std::uint32_t>(text[i]) < 0x80)
        ++i;
    return i;
}

// The wide text as UTF-8, sized once: values that are no scalar become U+FFFD. `lost` is set when
// there was such a value.
std::string encodeUtf8(std::wstring_view text, bool& lost)
{
    const std::size_t ascii = asciiPrefix(text);
    std::string out(ascii + utf8Length(text.substr(ascii), lost), '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    for (std::size_t i = 0; i < ascii; ++i)
        p[i] = static_cast<unsigned char>(text[i]);
    p += ascii;
    for (wchar_t w : text.substr(ascii)) {
        auto c = static_cast<std::uint32_t>(w);
        if (c < 0x80) {
            *p++ = static_cast<unsigned char>(c);
            continue;
        }
        if (c < 0x800) {
            *p++ = static_cast<unsigned char>(0xC0 | (c >> 6));
            *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            continue;
        }
        if (!isScalar(c))
            c = kReplacement;
        if (c < 0x10000) {
            *p++ = static_cast<unsigned char>(0xE0 | (c >> 12));
        } else {
            *p++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *p++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        }
        *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Decodes one UTF-8 sequence at `pos`, advancing past it; a malformed sequence yields U+FFFD and
// consumes its longest valid prefix (at least one byte), so the next sequence starts cleanly.
char32_t decodeUtf8(std::string_view s, std::size_t& pos)
{
    const auto b0 = static_cast<unsigned char>(s[pos++]);
    if (b0 < 0x80)
        return b0;
    int extra;
    char32_t c;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        c = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0; // no overlong forms
        if (b0 == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        c = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= s.size())
            return kReplacement;
        const auto b = static_cast<unsigned char>(s[pos]);
        if (b < lo || b > hi)
            return kReplacement;
        lo = 0x80;
        hi = 0xBF;
        c = (c << 6) | (b & 0x3F);
        ++pos;
    }
    return c;
}

// Appends one code point as UTF-16 code units.
void appendUtf16(std::u16string& out, char32_t c)
{
    if (!isScalar(c))
        c = kReplacement;
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Decodes UTF-16 code units fetched by `unit(i)`, `n` of them, into wide text.
template <typename Unit> std::wstring decodeUtf16(std::size_t n, Unit unit)
{
    std::wstring out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const char16_t v = unit(i + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                out += static_cast<wchar_t>(0x10000 + ((char32_t(u) - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        out += (u >= 0xD800 && u <= 0xDFFF) ? static_cast<wchar_t>(kReplacement) : static_cast<wchar_t>(u);
    }
    return out;
}

// Whether a charset name means UTF-8 ("UTF-8", "utf8", "UTF_8", ...).
bool isUtf8Name(const std::string& charset)
{
    static constexpr char kName[] = "UTF8";
    std::size_t n = 0;
    for (char ch : charset) {
        if (ch == '-' || ch == '_')
            continue;
        if (n == 4 || upperAscii(ch) != kName[n])
            return false;
        ++n;
    }
    return n == 4;
}

// The iconv name of the wide strings' own encoding.
const char* wideCharset()
{
    return std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
}

// Per-thread iconv descriptors, opened once per charset and direction (a descriptor is not safe
// to share between threads).
class IconvCache {
public:
    ~IconvCache()
    {
        for (auto& [key, cd] : open_)
            if (cd != invalid())
                iconv_close(cd);
    }
    // The descriptor converting `from` to `to`, reset to its initial state; invalid() if the
    // charset is unknown.
    iconv_t get(const char* to, const char* from, const std::string& key)
    {
        auto it = open_.find(key);
        if (it == open_.end())
            it = open_.emplace(key, iconv_open(to, from)).first;
        if (it->second != invalid())
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        return it->second;
    }
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    std::unordered_map<std::string, iconv_t> open_;
};

IconvCache& iconvCache()
{
    thread_local IconvCache cache;
    return cache;
}

// Runs `cd` over the whole input into `out`, calling `onBad(out)` for every input unit of `unit`
// bytes that cannot be converted (it is then skipped). Returns whether anything was replaced.
template <typename Out, typename OnBad>
bool runIconv(iconv_t cd, const char* in, std::size_t inLeft, std::size_t unit, Out& out, OnBad onBad)
{
    using Ch = typename Out::value_type;
    bool lossy = false;
    std::size_t used = 0;
    out.resize(inLeft / unit + 16);
    auto* inPtr = const_cast<char*>(in);
    bool flushing = false;
    for (;;) {
        char* outPtr = reinterpret_cast<char*>(out.data()) + used * sizeof(Ch);
        std::size_t outLeft = (out.size() - used) * sizeof(Ch);
        const std::size_t before = outLeft;
        const std::size_t r = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                       : iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        used += (before - outLeft) / sizeof(Ch);
        if (r != static_cast<std::size_t>(-1)) {
            if (r > 0)
                lossy = true; // irreversible conversions
            if (flushing)
                break;
            flushing = true;
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        // EILSEQ (unconvertible) or EINVAL (truncated at the end): replace and go on.
        const bool truncated = errno == EINVAL;
        out.resize(used);
        onBad(out);
        used = out.size();
        lossy = true;
        const std::size_t skip = truncated ? inLeft : std::min(unit, inLeft);
        inPtr += skip;
        inLeft -= skip;
        out.resize(used * 2 + 16);
    }
    out.resize(used);
    return lossy;
}

std::mutex g_codePageLock;
std::optional<std::string> g_codePage;

// Whether a charset name is one of iconv's names of Windows-1252 ("CP1252", "WINDOWS-1252",
// "MS-ANSI", in any case), which is converted by table rather than through iconv.
bool isCp1252Name(const std::string& charset)
{
    for (std::string_view name : {"CP1252", "WINDOWS-1252", "MS-ANSI"}) {
        if (charset.size() != name.size())
            continue;
        std::size_t i = 0;
        while (i < name.size() && upperAscii(charset[i]) == name[i])
            ++i;
        if (i == name.size())
            return true;
    }
    return false;
}

// The characters of bytes 0x80-0x9F in Windows-1252; 0 for the five bytes it leaves undefined.
// Every other byte is the character of its own value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of a character above U+00FF or among U+0080-U+009F; -1 when the page has
// none.
int cp1252HighByte(std::uint32_t c)
{
    if (c < 0x152 || c > 0x2122)
        return -1;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c)
            return 0x80 + i;
    return -1;
}

// Wide text in Windows-1252, '?' for a character it cannot hold.
std::string toCp1252(std::wstring_view text, bool& lost)
{
    std::string out(text.size(), '\0');
    char* o = out.data();
    for (wchar_t w : text) {
        const auto c = static_cast<std::uint32_t>(w);
        if (c < 0x80 || (c - 0xA0u) < 0x60u) {
            *o++ = static_cast<char>(c);
            continue;
        }
        const int b = cp1252HighByte(c);
        lost = lost || b < 0;
        *o++ = static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

// Windows-1252 bytes in wide text, U+FFFD for an undefined byte.
std::wstring fromCp1252(std::string_view bytes, bool& lost)
{
    std::wstring out(bytes.size(), L'\0');
    wchar_t* o = out.data();
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        char32_t c = b;
        if (b >= 0x80 && b < 0xA0) {
            c = kCp1252High[b - 0x80];
            if (c == 0) {
                c = kReplacement;
                lost = true;
            }
        }
        *o++ = static_cast<wchar_t>(c);
    }
    return out;
}

} // namespace

std::string toUtf8(std::wstring_view text)
{
    bool lost = false;
    return encodeUtf8(text, lost);
}

// Each code point takes at least one byte, so the text never outgrows the input's length.
std::wstring fromUtf8(std::string_view utf8)
{
    std::wstring out(utf8.size(), L'\0');
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[pos]);
        if (b < 0x80) {
            out[n++] = static_cast<wchar_t>(b);
            ++pos;
        } else {
            out[n++] = static_cast<wchar_t>(decodeUtf8(utf8, pos));
        }
    }
    out.resize(n);
    return out;
}

std::u16string toUtf16(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        appendUtf16(out, static_cast<char32_t>(c));
    return out;
}

std::wstring fromUtf16(std::u16string_view utf16)
{
    return decodeUtf16(utf16.size(), [&](std::size_t i) { return utf16[i]; });
}

// Sized once: one unit per character, two for a supplementary one.
std::string toUtf16LeBytes(std::wstring_view text)
{
    std::size_t units = text.size();
    for (wchar_t w : text)
        units += static_cast<std::uint32_t>(w) - 0x10000u <= 0xFFFFFu;
    std::string out(units * 2, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    auto put = [&p](std::uint32_t u) {
        p[0] = static_cast<unsigned char>(u & 0xFF);
        p[1] = static_cast<unsigned char>(u >> 8);
        p += 2;
    };
    for (wchar_t w : text) {
        std::uint32_t c = static_cast<std::uint32_t>(w);
        if (c < 0xD800 || (c > 0xDFFF && c < 0x10000)) {
            put(c);
        } else if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(kReplacement);
        }
    }
    return out;
}

std::wstring fromUtf16LeBytes(std::string_view bytes)
{
    std::wstring out = decodeUtf16(bytes.size() / 2, [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    });
    if (bytes.size() % 2)
        out += kReplacementChar;
    return out;
}

std::string systemCodePage()
{
    {
        std::lock_guard<std::mutex> l(g_codePageLock);
        if (g_codePage)
            return *g_codePage;
    }
    const char* env = std::getenv("QVR_CODEPAGE");
    return env && *env ? env : "UTF-8";
}

void setSystemCodePage(std::string charset)
{
    std::lock_guard<std::mutex> l(g_codePageLock);
    if (charset.empty())
        g_codePage.reset();
    else
        g_codePage = std::move(charset);
}

std::string toCodePage(std::wstring_view text, const std::string& charset, bool* lossy)
{
    bool lost = false;
    std::string out;
    if (isCp1252Name(charset)) {
        out = toCp1252(text, lost);
        if (lossy)
            *lossy = lost;
        return out;
    }
    const bool utf8 = isUtf8Name(charset);
    iconv_t cd =
        utf8 ? IconvCache::invalid() : iconvCache().get(charset.c_str(), wideCharset(), "to:" + charset);
    if (cd == IconvCache::invalid()) {
        lost = !utf8;
        out = encodeUtf8(text, lost);
    } else {
        lost = runIconv(cd, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t),
                        sizeof(wchar_t), out, [](std::string& o) { o += '?'; });
    }
    if (lossy)
        *lossy = lost;
    return out;
}

std::wstring fromCodePage(std::string_view bytes, const std::string& charset, bool* lossy)
{
    bool lost = false;
    std::wstring out;
    if (isCp1252Name(charset)) {
        out = fromCp1252(bytes, lost);
        if (lossy)
            *lossy = lost;
        return out;
    }
    const bool utf8 = isUtf8Name(charset);
    iconv_t cd =
        utf8 ? IconvCache::invalid() : iconvCache().get(wideCharset(), charset.c_str(), "from:" + charset);
    if (cd == IconvCache::invalid()) {
        lost = !utf8;
        out.reserve(bytes.size());
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t start = pos;
            const char32_t c = decodeUtf8(bytes, pos);
            // A real U+FFFD in the input is kept as it is and is no loss.
            lost = lost || (c == kReplacement && bytes.substr(start, pos - start) != "\xEF\xBF\xBD");
            out += static_cast<wchar_t>(c);
        }
    } else {
        lost =
            runIconv(cd, bytes.data(), bytes.size(), 1, out, [](std::wstring& o) { o += kReplacementChar; });
    }
    if (lossy)
        *lossy = lost;
    return out;
}

} // namespace plat

namespace plat {
namespace {

// The part of a text between the first and last character not in the set.
template <typename View> View trimmed(View text, View chars)
{
    const auto from = text.find_first_not_of(chars);
    if (from == View::npos)
        return View();
    return text.substr(from, text.find_last_not_of(chars) - from + 1);
}

// A copy of the text with each character mapped.
template <typename String, typename View, typename Map> String mapped(View text, Map map)
{
    String out(text);
    for (auto& c : out)
        c = map(c);
    return out;
}

} // namespace

// Narrow text without the set's characters at either end.
std::string_view trim(std::string_view text, std::string_view chars)
{
    return trimmed(text, chars);
}

// Wide text without the set's characters at either end.
std::wstring_view trim(std::wstring_view text, std::wstring_view chars)
{
    return trimmed(text, chars);
}

// Narrow text with ASCII capitals lowered.
std::string toLowerAscii(std::string_view text)
{
    return mapped<std::string>(text, lowerAscii<char>);
}

// Wide text with ASCII capitals lowered.
std::wstring toLowerAscii(std::wstring_view text)
{
    return mapped<std::wstring>(text, lowerAscii<wchar_t>);
}

// Narrow text with ASCII small letters raised.
std::string toUpperAscii(std::string_view text)
{
    return mapped<std::string>(text, upperAscii<char>);
}

// Wide text with ASCII small letters raised.
std::wstring toUpperAscii(std::wstring_view text)
{
    return mapped<std::wstring>(text, upperAscii<wchar_t>);
}

// Wide text lowered alike in every locale.
std::wstring toLower(std::wstring_view text)
{
    return mapped<std::wstring>(text, lowerChar);
}

// Wide text raised alike in every locale.
std::wstring toUpper(std::wstring_view text)
{
    return mapped<std::wstring>(text, upperChar);
}

namespace {

// Equal lengths and equal characters once ASCII capitals are lowered.
template <class Char> bool equalsNoCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

} // namespace

// Narrow texts equal but for ASCII case.
bool equalsNoCaseAscii(std::string_view a, std::string_view b)
{
    return equalsNoCase(a, b);
}

// Wide texts equal but for ASCII case.
bool equalsNoCaseAscii(std::wstring_view a, std::wstring_view b)
{
    return equalsNoCase(a, b);
}

} // namespace plat
