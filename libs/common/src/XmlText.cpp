#include "common/XmlText.h"

#include "TagLookup.h"

namespace XmlText {

// The start tag and the end tag of a name.
std::pair<std::wstring, std::wstring> TagPair(const std::wstring& name)
{
    std::pair<std::wstring, std::wstring> tags;
    TagLookup::MakeTags(name, tags.first, tags.second);
    return tags;
}

// One element with an escaped value.
std::wstring MakeTag(const std::wstring& name, const std::wstring& value)
{
    auto [open, close] = TagPair(name);
    return open + Escape(value) + close;
}

// The unescaped value of the first element of a name; false and value unchanged when missing.
bool GetTagValue(const std::wstring& text, const std::wstring& name, std::wstring& value)
{
    std::size_t start, valueStart, end;
    if (!TagLookup::Find(text, name, start, valueStart, end))
        return false;
    value = Unescape(text.substr(valueStart, end - valueStart));
    return true;
}

// Erases the first element of a name, tags included.
void RemoveTag(std::wstring& text, const std::wstring& name)
{
    TagLookup::Remove(text, name);
}

// Replaces the element of a name by a new one at the end of the text; an empty name does nothing.
void SetTagValue(std::wstring& text, const std::wstring& name, const std::wstring& value)
{
    if (name.empty())
        return;
    RemoveTag(text, name);
    text += MakeTag(name, value);
}

// The names of the elements that follow one another at the top of the text.
void GetTagNames(const std::wstring& text, std::list<std::wstring>& names)
{
    TagLookup::ListNames(text, names);
}

// The value with "&", "<", ">" and, for an attribute, the quotation mark written as entities.
static std::wstring escapeText(const std::wstring& value, bool quote)
{
    std::wstring out;
    out.reserve(value.size());
    for (wchar_t c : value) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += quote ? L"&quot;" : L"\"";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Escapes a tag text.
std::wstring Escape(const std::wstring& value)
{
    return escapeText(value, false);
}

// Escapes an attribute value.
std::wstring EscapeAttribute(const std::wstring& value)
{
    std::wstring out;
    out.reserve(value.size());
    AppendEscapedAttribute(out, value);
    return out;
}

// The attribute form with "&apos;" for the apostrophe.
std::wstring EscapeMarkup(const std::wstring& value)
{
    std::wstring out;
    for (wchar_t c : EscapeAttribute(value))
        out += c == L'\'' ? std::wstring(L"&apos;") : std::wstring(1, c);
    return out;
}

// Runs of plain characters go in whole; each markup character as its entity.
template <class Char>
static void appendEscaped(std::basic_string<Char>& out, std::basic_string_view<Char> value)
{
    static constexpr Char amp[] = {'&', 'a', 'm', 'p', ';', 0}, lt[] = {'&', 'l', 't', ';', 0},
                          gt[] = {'&', 'g', 't', ';', 0}, quot[] = {'&', 'q', 'u', 'o', 't', ';', 0};
    std::size_t from = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const Char c = value[i];
        const Char* entity = c == '&' ? amp : c == '<' ? lt : c == '>' ? gt : c == '"' ? quot : nullptr;
        if (entity == nullptr)
            continue;
        out.append(value.data() + from, i - from);
        out += entity;
        from = i + 1;
    }
    out.append(value.data() + from, value.size() - from);
}

void AppendEscapedAttribute(std::wstring& out, std::wstring_view value)
{
    appendEscaped(out, value);
}

void AppendEscapedAttribute(std::string& out, std::string_view value)
{
    appendEscaped(out, value);
}

// The UTF-8 attribute form: the same entities, every other byte as it is.
std::string EscapeAttribute(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    appendEscaped(out, utf8);
    return out;
}

// Reads the five XML entities back; any other "&" stays as it is.
std::wstring Unescape(const std::wstring& value)
{
    static const std::pair<const wchar_t*, wchar_t> entities[] = {
        {L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}};
    std::wstring out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        bool matched = false;
        if (value[i] == L'&') {
            for (const auto& [entity, ch] : entities) {
                std::wstring_view e(entity);
                if (value.compare(i, e.size(), e) == 0) {
                    out += ch;
                    i += e.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched)
            out += value[i++];
    }
    return out;
}

} // namespace XmlText
