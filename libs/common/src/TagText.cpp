#include "common/TagText.h"

#include "TagLookup.h"

namespace {

// The value as it stands between the tags.
template <class Char>
bool getValue(const std::basic_string<Char>& text, const std::basic_string<Char>& name, std::basic_string<Char>& value)
{
    std::size_t start, valueStart, end;
    if (!TagLookup::Find(text, name, start, valueStart, end))
        return false;
    value = text.substr(valueStart, end - valueStart);
    return true;
}

// The element of a name with its value as given.
template <class Char>
std::basic_string<Char> wrap(const std::basic_string<Char>& name, const std::basic_string<Char>& value)
{
    const BasicTagPair<Char> tags(name);
    return tags.open + value + tags.close;
}

// The old element out, the new one at the end.
template <class Char>
void setValue(std::basic_string<Char>& text, const std::basic_string<Char>& name, const std::basic_string<Char>& value)
{
    if (name.empty())
        return;
    TagLookup::Remove(text, name);
    text += wrap(name, value);
}

} // namespace

// The two tags.
template <class Char> BasicTagPair<Char>::BasicTagPair(const std::basic_string<Char>& name)
{
    TagLookup::MakeTags(name, open, close);
}
template struct BasicTagPair<wchar_t>;
template struct BasicTagPair<char>;

namespace TagText {

// The element, wide.
std::wstring Wrap(const std::wstring& name, const std::wstring& value)
{
    return wrap(name, value);
}

// The element, narrow.
std::string Wrap(const std::string& name, const std::string& value)
{
    return wrap(name, value);
}

// The first element out, wide.
void Remove(std::wstring& text, const std::wstring& name)
{
    TagLookup::Remove(text, name);
}

// The first element out, narrow.
void Remove(std::string& text, const std::string& name)
{
    TagLookup::Remove(text, name);
}

// Remove for a name, wide.
void RemoveIfNamed(std::wstring& text, const std::wstring& name)
{
    if (!name.empty())
        TagLookup::Remove(text, name);
}

// Remove for a name, narrow.
void RemoveIfNamed(std::string& text, const std::string& name)
{
    if (!name.empty())
        TagLookup::Remove(text, name);
}

// The value, wide.
bool Get(const std::wstring& text, const std::wstring& name, std::wstring& value)
{
    return getValue(text, name, value);
}

// The value, narrow.
bool Get(const std::string& text, const std::string& name, std::string& value)
{
    return getValue(text, name, value);
}

// The new element at the end, wide.
void Set(std::wstring& text, const std::wstring& name, const std::wstring& value)
{
    setValue(text, name, value);
}

// The new element at the end, narrow.
void Set(std::string& text, const std::string& name, const std::string& value)
{
    setValue(text, name, value);
}

// The top-level names, wide.
void ListNames(const std::wstring& text, std::list<std::wstring>& names)
{
    TagLookup::ListNames(text, names);
}

// The top-level names, narrow.
void ListNames(const std::string& text, std::list<std::string>& names)
{
    TagLookup::ListNames(text, names);
}

} // namespace TagText
