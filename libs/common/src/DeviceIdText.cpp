#include "common/DeviceIdText.h"

namespace DeviceIdText {

namespace {

template <class Char> bool isBlank(Char c)
{
    return c == Char(' ') || c == Char('\t');
}

template <class Char> std::basic_string_view<Char> trimmed(std::basic_string_view<Char> s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

template <class Char> Char folded(Char c)
{
    return c >= Char('a') && c <= Char('z') ? Char(c - Char('a') + Char('A')) : c;
}

template <class Char>
bool sameKey(std::basic_string_view<Char> a, std::basic_string_view<Char> b, bool foldCase)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase ? folded(a[i]) != folded(b[i]) : a[i] != b[i])
            return false;
    return true;
}

template <class Char>
std::vector<BasicField<Char>> fieldsOf(std::basic_string_view<Char> id, const Options& options)
{
    if (options.unquote && id.size() >= 3 && (id.front() == Char('"') || id.front() == Char('\'')) &&
        id.back() == id.front())
        id = id.substr(1, id.size() - 2);
    std::vector<BasicField<Char>> fields;
    std::size_t at = 0;
    while (at <= id.size()) {
        const std::size_t end = id.find(Char(';'), at);
        const std::basic_string_view<Char> piece = id.substr(
            at, end == std::basic_string_view<Char>::npos ? std::basic_string_view<Char>::npos : end - at);
        if (!trimmed(piece).empty()) {
            BasicField<Char> field;
            const std::size_t colon = piece.find(Char(':'));
            field.hasColon = colon != std::basic_string_view<Char>::npos;
            field.key = std::basic_string<Char>(trimmed(piece.substr(0, colon)));
            if (field.hasColon) {
                std::basic_string_view<Char> value = piece.substr(colon + 1);
                field.value = std::basic_string<Char>(options.trim ? trimmed(value) : value);
            }
            field.closed = end != std::basic_string_view<Char>::npos;
            fields.push_back(std::move(field));
        }
        if (end == std::basic_string_view<Char>::npos)
            break;
        at = end + 1;
    }
    return fields;
}

// The field from the first "<key>:" to the ";" after it, wherever it stands.
template <class Char>
bool looseField(std::basic_string_view<Char> id, std::basic_string_view<Char> key, BasicField<Char>& field)
{
    std::basic_string<Char> tag(key);
    tag.push_back(Char(':'));
    const std::size_t at = id.find(tag);
    if (key.empty() || at == std::basic_string_view<Char>::npos)
        return false;
    const std::size_t start = at + tag.size();
    const std::size_t end = id.find(Char(';'), start);
    field.key = std::basic_string<Char>(key);
    field.hasColon = true;
    field.closed = end != std::basic_string_view<Char>::npos;
    field.value = std::basic_string<Char>(
        id.substr(start, field.closed ? end - start : std::basic_string_view<Char>::npos));
    return true;
}

// The field's value as the options take it; false when they take none.
template <class Char>
bool accepted(const BasicField<Char>& f, const Options& options, std::basic_string<Char>& value)
{
    if ((options.needsEnd && !f.closed) || (options.emptyIsNone && f.value.empty()))
        return false;
    if (options.unclosedEmpty && !f.closed)
        value.clear();
    else
        value = options.trim ? std::basic_string<Char>(trimmed<Char>(f.value)) : f.value;
    return true;
}

template <class Char>
bool valueOf(std::basic_string_view<Char> id, std::initializer_list<std::basic_string_view<Char>> keys,
             std::basic_string<Char>& value, const Options& options)
{
    if (options.keyAnywhere) {
        for (std::basic_string_view<Char> key : keys) {
            BasicField<Char> field;
            if (looseField(id, key, field) && accepted(field, options, value))
                return true;
        }
        return false;
    }
    const std::vector<BasicField<Char>> fields = fieldsOf(id, options);
    for (std::basic_string_view<Char> key : keys) {
        for (const BasicField<Char>& f : fields) {
            if (!f.hasColon || !sameKey<Char>(f.key, key, options.foldCase))
                continue;
            if (accepted(f, options, value))
                return true;
        }
    }
    return false;
}

} // namespace

std::vector<BasicField<wchar_t>> Fields(std::wstring_view id, const Options& options)
{
    return fieldsOf(id, options);
}

std::vector<BasicField<char>> Fields(std::string_view id, const Options& options)
{
    return fieldsOf(id, options);
}

bool Value(std::wstring_view id, std::initializer_list<std::wstring_view> keys, std::wstring& value,
           const Options& options)
{
    return valueOf(id, keys, value, options);
}

bool Value(std::string_view id, std::initializer_list<std::string_view> keys, std::string& value,
           const Options& options)
{
    return valueOf(id, keys, value, options);
}

std::wstring ValueOr(std::wstring_view id, std::initializer_list<std::wstring_view> keys,
                     const std::wstring& fallback, const Options& options)
{
    std::wstring value;
    return Value(id, keys, value, options) ? value : fallback;
}

} // namespace DeviceIdText
