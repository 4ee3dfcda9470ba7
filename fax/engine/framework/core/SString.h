// The framework's own string: a zero-terminated buffer it owns, empty without an allocation, and
// never throwing: a failed allocation answers false and leaves the string empty.
#pragma once

#include "plat/nocase.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace VeltorFramework {

// The framework buffer allocator: every string and buffer of the framework goes through this pair.
struct VFBasicAllocator {
    // An array of `size` bytes, or null when memory runs out.
    static void* AllocBuffer(std::size_t size) { return new (std::nothrow) unsigned char[size]; }
    // Releases a buffer from AllocBuffer; null is ignored.
    static void DeallocBuffer(void* p) { delete[] static_cast<unsigned char*>(p); }
};

// Character operations the string needs.
template <typename CharT>
struct TVFCharTraits {
    // Characters before the terminator.
    static std::size_t length(const CharT* s)
    {
        std::size_t n = 0;
        while (s[n])
            ++n;
        return n;
    }
    // Copies n characters; the ranges may overlap.
    static void move(CharT* to, const CharT* from, std::size_t n) { std::memmove(to, from, n * sizeof(CharT)); }
    // The character as upper case, alike in every locale, for case-insensitive comparison of UTF-16
    // units.
    static std::uint32_t fold(CharT c)
    {
        if constexpr (sizeof(CharT) == 1) {
            const std::uint32_t b = static_cast<unsigned char>(c);
            return b >= 'a' && b <= 'z' ? b - ('a' - 'A') : b;
        } else {
            return static_cast<std::uint32_t>(plat::upperChar(static_cast<wchar_t>(c)));
        }
    }
    static std::uint32_t unit(CharT c)
    {
        if constexpr (sizeof(CharT) == 1)
            return static_cast<unsigned char>(c);
        else
            return static_cast<std::uint32_t>(c);
    }
};

// Character arrays from the framework allocator.
template <typename CharT>
struct TVFCharAllocator {
    static CharT* allocate(std::size_t count)
    {
        if (count > SIZE_MAX / sizeof(CharT))
            return nullptr;
        return static_cast<CharT*>(VFBasicAllocator::AllocBuffer(count * sizeof(CharT)));
    }
    static void deallocate(CharT* p) { VFBasicAllocator::DeallocBuffer(p); }
};

// Results of the UTF-8 to UTF-16 conversion.
enum ConversionResult {
    conversionOK = 0,    // the whole source was converted
    sourceExhausted = 1, // a sequence runs past the end of the source
    targetExhausted = 2, // no room in the target
    sourceIllegal = 3,   // an ill-formed sequence
};

// UTF-8 to UTF-16 as the Unicode standard defines it. Strict mode stops at a surrogate or a value
// above U+10FFFF; lenient mode writes U+FFFD for them. Both cursors end past what was converted.
ConversionResult utf8ToUtf16(const std::uint8_t** source, const std::uint8_t* sourceEnd, char16_t** target,
                             char16_t* targetEnd, bool lenient);
// Whether the one sequence at `data` (its length from the lead byte) lies before `end` and is
// well-formed.
bool isLegalUtf8Sequence(const std::uint8_t* data, const std::uint8_t* end);

namespace Inner {
// Narrow text in the current code page to wide text; false when the conversion is lossy.
bool narrowToWide(const char* s, std::size_t count, std::wstring& out);
// Wide text to the current code page; false when a character cannot be held.
bool wideToNarrow(const wchar_t* s, std::size_t count, std::string& out);
// UTF-8 bytes to wide text (one code point per character), strictly; false on any fault.
bool utf8ToWide(const char* data, std::size_t count, std::wstring& out);
} // namespace Inner

template <typename CharT, typename Traits = TVFCharTraits<CharT>, typename Alloc = TVFCharAllocator<CharT>>
class TVFString {
public:
    TVFString() = default;
    TVFString(const CharT* s) { assign(s); }
    TVFString(const TVFString& other) { assign(other.text_, other.length()); }
    TVFString(TVFString&& other) noexcept { swap(other); }
    ~TVFString() { clear(); }
    TVFString& operator=(const TVFString& other)
    {
        if (this != &other)
            assign(other.text_, other.length());
        return *this;
    }
    TVFString& operator=(TVFString&& other) noexcept
    {
        if (this != &other) {
            clear();
            swap(other);
        }
        return *this;
    }
    TVFString& operator=(const CharT* s)
    {
        assign(s);
        return *this;
    }

    // The characters, zero-terminated; never null.
    const CharT* c_str() const { return text_; }
    CharT* data() { return text_; }
    // Character slots owned; 0 when no buffer is owned.
    std::size_t capacity() const { return capacity_; }
    std::size_t length() const { return Traits::length(text_); }
    bool empty() const { return capacity_ == 0 || text_[0] == 0; }
    std::basic_string_view<CharT> view() const { return {text_, length()}; }
    CharT operator[](std::size_t i) const { return text_[i]; }

    // Takes a copy of `s`; null or empty makes the string empty. False when memory runs out.
    bool assign(const CharT* s)
    {
        if (!s || !s[0]) {
            clear();
            return true;
        }
        return assign(s, Traits::length(s));
    }
    // Takes `count` characters at `p`; null `p` answers false and changes nothing.
    bool assign(const CharT* p, std::size_t count)
    {
        if (!p)
            return false;
        if (count == 0) {
            clear();
            return true;
        }
        if (count >= SIZE_MAX / sizeof(CharT) - 1) {
            clear();
            return false;
        }
        if (capacity_ != 0 && capacity_ == count + 1) {
            Traits::move(text_, p, count);
            text_[count] = 0;
            return true;
        }
        CharT* fresh = allocateSlots(count + 1);
        if (!fresh) {
            clear();
            return false;
        }
        Traits::move(fresh, p, count);
        fresh[count] = 0;
        adopt(fresh, count + 1);
        return true;
    }
    // Narrow text in the current code page, converted; false when it cannot be converted whole.
    bool assign(const char* s)
        requires(!std::is_same_v<CharT, char>)
    {
        if (!s)
            return false;
        return assign(s, std::strlen(s) + 1);
    }
    // `count` narrow bytes (a terminator among them ends the text); null or 0 answers false.
    bool assign(const char* s, std::size_t count)
        requires(!std::is_same_v<CharT, char>)
    {
        std::wstring wide;
        if (!s || count == 0 || !Inner::narrowToWide(s, count, wide))
            return false;
        return assignWide(wide);
    }
    // UTF-8 bytes, strictly converted; on any fault the string becomes empty and the answer is false.
    bool assignUtf8(const char* data, std::size_t byteCount)
        requires(std::is_same_v<CharT, wchar_t>)
    {
        std::wstring wide;
        if (!data || !Inner::utf8ToWide(data, byteCount, wide)) {
            clear();
            return false;
        }
        return assignWide(wide);
    }
    // The text in the current code page; false when a character cannot be held.
    bool toNarrow(TVFString<char>& out) const
        requires(std::is_same_v<CharT, wchar_t>)
    {
        std::string narrow;
        if (!Inner::wideToNarrow(text_, length(), narrow))
            return false;
        return out.assign(narrow.c_str(), narrow.size());
    }

    // Appends `s` (nothing for null or empty); false when memory runs out.
    bool append(const CharT* s)
    {
        if (!s || !s[0])
            return true;
        std::size_t old = length(), add = Traits::length(s);
        if (old + add + 1 > capacity_) {
            CharT* fresh = allocateSlots(old + add + 1);
            if (!fresh)
                return false;
            Traits::move(fresh, text_, old);
            Traits::move(fresh + old, s, add);
            fresh[old + add] = 0;
            adopt(fresh, old + add + 1);
            return true;
        }
        Traits::move(text_ + old, s, add);
        text_[old + add] = 0;
        return true;
    }
    // Grows the capacity to `n`, keeping the characters and filling new slots with `fill`; never
    // shrinks.
    bool resize(std::size_t n, CharT fill = 0)
    {
        if (n <= capacity_)
            return true;
        CharT* fresh = allocateSlots(n);
        if (!fresh)
            return false;
        if (capacity_)
            Traits::move(fresh, text_, capacity_);
        for (std::size_t i = capacity_; i < n; ++i)
            fresh[i] = fill;
        adopt(fresh, n);
        return true;
    }
    // Up to `count` characters from `from`; empty when `from` lies beyond the text.
    TVFString substring(std::size_t from, std::size_t count) const
    {
        TVFString out;
        std::size_t n = length();
        if (from >= capacity_ || from >= n)
            return out;
        out.assign(text_ + from, count < n - from ? count : n - from);
        return out;
    }
    // Index of the first character at or after `from` that is not in `set`, or -1.
    long findFirstNotOf(const CharT* set, std::size_t from = 0) const
    {
        std::size_t n = length();
        if (n == 0 || from >= n)
            return -1;
        for (std::size_t i = from; i < n; ++i)
            if (!inSet(set, text_[i]))
                return static_cast<long>(i);
        return -1;
    }
    // Index of the last character at or after `from` that is not in `set`, or -1.
    long findLastNotOf(const CharT* set, std::size_t from = 0) const
    {
        std::size_t n = length();
        if (n == 0 || from >= n)
            return -1;
        for (std::size_t i = n; i-- > from;)
            if (!inSet(set, text_[i]))
                return static_cast<long>(i);
        return -1;
    }
    // Removes blanks, tabs and double quotes at both ends.
    void trim()
    {
        static constexpr CharT set[] = {CharT(' '), CharT('\t'), CharT('"'), CharT(0)};
        long first = findFirstNotOf(set);
        if (first < 0) {
            clear();
            return;
        }
        long last = findLastNotOf(set);
        std::size_t count = static_cast<std::size_t>(last - first + 1);
        if (first == 0 && count == length())
            return;
        TVFString kept = substring(static_cast<std::size_t>(first), count);
        swap(kept);
    }
    // Compares the text from `from` with `other` (-1, 0, 1); mode 1 ignores letter case.
    int compare(std::size_t from, const CharT* other, int mode = 0) const
    {
        bool partEmpty = from >= capacity_ || from >= length();
        bool otherEmpty = !other || !other[0];
        if (partEmpty)
            return otherEmpty ? 0 : -1;
        if (otherEmpty)
            return 1;
        const CharT* a = text_ + from;
        for (std::size_t i = 0;; ++i) {
            std::uint32_t x = mode == 1 ? Traits::fold(a[i]) : Traits::unit(a[i]);
            std::uint32_t y = mode == 1 ? Traits::fold(other[i]) : Traits::unit(other[i]);
            if (x != y)
                return x < y ? -1 : 1;
            if (!a[i])
                return 0;
        }
    }
    // Case-insensitive comparison of at most `n` characters (-1, 0, 1).
    static int compareN(const CharT* a, const CharT* b, std::size_t n)
    {
        static constexpr CharT none[] = {CharT(0)};
        a = a ? a : none;
        b = b ? b : none;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t x = Traits::fold(a[i]), y = Traits::fold(b[i]);
            if (x != y)
                return x < y ? -1 : 1;
            if (!a[i])
                return 0;
        }
        return 0;
    }
    // Frees the buffer; the string reads as empty.
    void clear()
    {
        if (capacity_)
            Alloc::deallocate(text_);
        text_ = emptyText();
        capacity_ = 0;
    }
    void swap(TVFString& other) noexcept
    {
        std::swap(text_, other.text_);
        std::swap(capacity_, other.capacity_);
    }

    friend bool operator==(const TVFString& a, const TVFString& b) { return a.view() == b.view(); }
    friend bool operator==(const TVFString& a, const CharT* b) { return a.compare(0, b) == 0; }

private:
    static CharT* emptyText()
    {
        static CharT nul = 0;
        return &nul;
    }
    // `n` slots and one hidden terminator beyond them, so the text stays terminated whatever fills it.
    static CharT* allocateSlots(std::size_t n)
    {
        if (n == SIZE_MAX)
            return nullptr;
        CharT* p = Alloc::allocate(n + 1);
        if (p)
            p[n] = 0;
        return p;
    }
    void adopt(CharT* fresh, std::size_t capacity)
    {
        if (capacity_)
            Alloc::deallocate(text_);
        text_ = fresh;
        capacity_ = capacity;
    }
    static bool inSet(const CharT* set, CharT c)
    {
        for (; set && *set; ++set)
            if (*set == c)
                return true;
        return false;
    }
    bool assignWide(const std::wstring& wide)
        requires(std::is_same_v<CharT, wchar_t>)
    {
        if (wide.empty()) {
            clear();
            return true;
        }
        return assign(wide.data(), wide.size());
    }

    CharT* text_ = emptyText();
    std::size_t capacity_ = 0;
};

using SWString = TVFString<wchar_t, TVFCharTraits<wchar_t>, TVFCharAllocator<wchar_t>>;
using SAString = TVFString<char, TVFCharTraits<char>, TVFCharAllocator<char>>;

} // namespace VeltorFramework
