// The fields of an IEEE 1284 device ID ("MFG:Acme;MDL:T100;CMD:PJL;"): split at each ";", each
// field at its first ":" into key and value. A key counts only at the start of a field (blanks
// before it allowed), so "MODE" is not found in "MODEL:" nor "MDL" in "XMDL:". The readers differ
// in what they take as a value; those differences are the options.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace DeviceIdText {

struct Options {
    bool foldCase = false;      // keys compared without regard to ASCII case
    bool trim = false;          // blanks and tabs around the value go
    bool needsEnd = false;      // a value counts only when a ";" closes it
    bool unclosedEmpty = false; // a value no ";" closes reads as empty (its key is still found)
    bool emptyIsNone = false;   // an empty value counts as none
    bool unquote = false;       // a text of 3 or more characters between two equal quotes loses them
    bool keyAnywhere = false;   // the first "<key>:" anywhere counts, inside another field too
};

template <class Char> struct BasicField {
    std::basic_string<Char> key; // without the blanks around it
    std::basic_string<Char> value;
    bool hasColon = false; // false: the field has no ":" (and no value)
    bool closed = false;   // a ";" ends the field
};
using Field = BasicField<wchar_t>;

// The fields in order; empty fields (nothing but blanks) are left out.
std::vector<BasicField<wchar_t>> Fields(std::wstring_view id, const Options& options = {});
std::vector<BasicField<char>> Fields(std::string_view id, const Options& options = {});

// The value of the first field of the first key (in the order the keys are given) that has one the
// options accept; false (value unchanged) when none has.
bool Value(std::wstring_view id, std::initializer_list<std::wstring_view> keys, std::wstring& value,
           const Options& options = {});
bool Value(std::string_view id, std::initializer_list<std::string_view> keys, std::string& value,
           const Options& options = {});

// The value or empty.
std::wstring ValueOr(std::wstring_view id, std::initializer_list<std::wstring_view> keys,
                     const std::wstring& fallback = {}, const Options& options = {});

} // namespace DeviceIdText
