#include "common/StringUtil.h"

#include <plat/filename.h>
#include <plat/hex.h>
#include <plat/nocase.h>
#include <plat/text.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <locale>
#include <stdexcept>

namespace StringUtil {

// Appends a signed number in decimal.
std::wstring& AppendLong(std::wstring& text, std::int32_t number)
{
    return text += std::to_wstring(number);
}

// Appends an unsigned number in decimal.
std::wstring& AppendULong(std::wstring& text, std::uint32_t number)
{
    return text += std::to_wstring(number);
}

// Appends "true" or "false".
std::wstring& AppendBool(std::wstring& text, bool value)
{
    return text += value ? L"true" : L"false";
}

// Appends a zero-terminated text; null appends nothing.
std::wstring& AppendText(std::wstring& text, const wchar_t* more)
{
    if (more != nullptr)
        text += more;
    return text;
}

// The number in a radix of 2 to 36 (other radixes read it as unsigned); empty for a bad radix.
std::wstring FromNumber(std::int32_t number, int radix)
{
    if (radix < 2 || radix > 36)
        return {};
    static const wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    bool negative = radix == 10 && number < 0;
    std::uint32_t n = negative ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
    std::wstring out;
    do {
        out.insert(out.begin(), digits[n % static_cast<std::uint32_t>(radix)]);
        n /= static_cast<std::uint32_t>(radix);
    } while (n != 0);
    if (negative)
        out.insert(out.begin(), L'-');
    return out;
}

// A copy of a zero-terminated text; "<null>" for null.
std::wstring FromText(const wchar_t* text)
{
    return text == nullptr ? std::wstring(L"<null>") : std::wstring(text);
}

// 8-bit text of a given length to wide text; empty when it does not convert.
std::wstring ToWide(const char* text, std::size_t length)
{
    if (text == nullptr || length == 0)
        return {};
    bool lossy = false;
    std::wstring out = plat::fromCodePage(std::string_view(text, length), plat::systemCodePage(), &lossy);
    return lossy ? std::wstring() : out;
}

// Zero-terminated 8-bit text to wide text; "<null>" for null.
std::wstring ToWide(const char* text)
{
    if (text == nullptr)
        return L"<null>";
    return ToWide(text, std::strlen(text));
}

// 8-bit string to wide text.
std::wstring ToWide(const std::string& text)
{
    return ToWide(text.data(), text.size());
}

// Wide text to the system code page; as many bytes per character as the code page needs.
std::string ToNarrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    return plat::toCodePage(text, plat::systemCodePage());
}

// The charset name of a code-page number.
std::string CharsetOf(std::uint32_t codePage)
{
    if (codePage == CP_ACP)
        return plat::systemCodePage();
    if (codePage == CP_UTF8)
        return "UTF-8";
    return "CP" + std::to_string(codePage);
}

// Converts 8-bit text in a code page into a new zero-filled wide array.
int MultiByteToWideAlloc(const char* text, wchar_t** out, std::uint32_t codePage)
{
    if (text == nullptr || out == nullptr)
        return 0;
    std::wstring wide = plat::fromCodePage(text, CharsetOf(codePage));
    int count = static_cast<int>(wide.size()) + 1;
    wchar_t* buffer = new wchar_t[static_cast<std::size_t>(count) + 1]();
    wide.copy(buffer, wide.size());
    *out = buffer;
    return count;
}

// Upper-cases in place, alike in every locale.
void ToUpper(std::wstring& text)
{
    text = plat::toUpper(text);
}

// Lower-cases in place, alike in every locale.
void ToLower(std::wstring& text)
{
    text = plat::toLower(text);
}

// The size first, then the copies.
std::wstring Concatenate(std::wstring head, const std::vector<std::wstring>& parts, std::wstring_view tail)
{
    std::size_t size = head.size() + tail.size();
    for (const std::wstring& p : parts)
        size += p.size();
    head.reserve(size);
    for (const std::wstring& p : parts)
        head += p;
    head += tail;
    return head;
}

// Compares the texts lower-cased alike in every locale: 0 when equal, else the sign of the first
// difference.
int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    return plat::compareNoCase(a, b);
}

// Whether two texts are equal without regard to case, alike in every locale.
bool EqualNoCase(std::wstring_view a, std::wstring_view b)
{
    return plat::equalsNoCase(a, b);
}

// Whether the part occurs in the text.
bool Contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

// Whether every character is a decimal digit or a blank.
bool CheckChars(const std::wstring& text)
{
    for (wchar_t c : text)
        if (!((c >= L'0' && c <= L'9') || c == L' '))
            return false;
    return true;
}

// Whether every character is below 128.
bool IsValidText(const std::wstring& text)
{
    for (wchar_t c : text)
        if (static_cast<std::uint32_t>(c) >= 128)
            return false;
    return true;
}

// Whether a character is neither a letter, a digit, white space nor ASCII punctuation.
bool HasInvalidChar(const std::wstring& text)
{
    // Letters and digits of every script, as a Unicode locale classes them (the process's own
    // locale is "C", where only ASCII letters count). The facet is looked up once.
    static const std::locale unicode = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    static const std::ctype<wchar_t>& classes = std::use_facet<std::ctype<wchar_t>>(unicode);
    for (wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        if (code < 128) {
            // ASCII: every printable character is a letter, digit, blank or punctuation; of the
            // controls only the white-space ones pass.
            if ((code < 0x20 && !(code >= 0x09 && code <= 0x0D)) || code == 0x7F)
                return true;
            continue;
        }
        if (!classes.is(std::ctype_base::alnum, c) && !classes.is(std::ctype_base::space, c))
            return true;
    }
    return false;
}

// Removes every leading and trailing occurrence of a character.
void Trim(std::wstring& text, wchar_t ch)
{
    text = std::wstring(plat::trim(text, std::wstring_view(&ch, 1)));
}

// Trims blanks, then one leading and one trailing double quote.
void TrimQuotes(std::wstring& text)
{
    Trim(text, L' ');
    if (!text.empty() && text.front() == L'"')
        text.erase(0, 1);
    if (!text.empty() && text.back() == L'"')
        text.pop_back();
}

// Replaces every occurrence, continuing after each inserted replacement.
std::wstring ReplaceAll(const std::wstring& text, const std::wstring& search, const std::wstring& replacement)
{
    if (search.empty())
        return text;
    std::wstring out = text;
    std::size_t pos = 0;
    while ((pos = out.find(search, pos)) != std::wstring::npos) {
        out.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
    return out;
}

// Reads hexadecimal text (after the first "x" when there is one); other characters count as
// their digit value, 0 when not a digit; higher digits wrap.
std::uint32_t ParseNumber(const std::wstring& text)
{
    std::wstring digits = text;
    std::size_t x = digits.find(L'x');
    if (x != std::wstring::npos)
        digits = digits.substr(x + 1);
    std::uint32_t result = 0;
    for (wchar_t c : digits)
        result = result * 16u + static_cast<std::uint32_t>(std::max(0, plat::hexDigitValue(c)));
    return result;
}

// Leading blanks, a sign, digits.
std::int32_t ToInt(const std::wstring& text)
{
    const long long value = std::wcstoll(text.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

namespace {

// Calls add for each part between separators, the part after the last one included.
template <class Add> void splitParts(const std::wstring& text, const std::wstring& separators, Add add)
{
    std::size_t start = 0;
    for (;;) {
        std::size_t pos = text.find_first_of(separators, start);
        if (pos == std::wstring::npos) {
            add(text.substr(start));
            return;
        }
        add(text.substr(start, pos - start));
        start = pos + 1;
    }
}

} // namespace

// Splits into a list, keeping or skipping empty parts.
void Split(const std::wstring& text, const std::wstring& separators, std::list<std::wstring>& out,
           bool skipEmpty)
{
    out.clear();
    splitParts(text, separators, [&](std::wstring part) {
        if (!skipEmpty || !part.empty())
            out.push_back(std::move(part));
    });
}

// Splits into a vector keeping empty parts; empty for an empty text.
std::vector<std::wstring> Split(const std::wstring& text, const std::wstring& separators)
{
    std::vector<std::wstring> out;
    if (text.empty())
        return out;
    splitParts(text, separators, [&](std::wstring part) { out.push_back(std::move(part)); });
    return out;
}

// IPv6 ":" become "_" and the zone suffix goes; the result is made one name inside its folder.
std::wstring ToSafeName(const std::wstring& text)
{
    std::wstring out = text;
    if (Contains(out, L":")) {
        out = ReplaceAll(out, L":", L"_");
        std::size_t zone = out.find(L'%');
        if (zone != std::wstring::npos)
            out = out.substr(0, zone);
    }
    return plat::safeFileName(out);
}

// The text between the first "^[" and the "]^" after it; the run loses everything up to that "]^".
bool NextTagItem(std::wstring& run, std::wstring& item)
{
    std::size_t open = run.find(L"^[");
    std::size_t close = open == std::wstring::npos ? open : run.find(L"]^", open + 2);
    if (close == std::wstring::npos)
        return false;
    item = run.substr(open + 2, close - open - 2);
    run.erase(0, close + 2);
    return true;
}

} // namespace StringUtil
