// Named values kept as elements ("<name>value</name>") inside a larger text, the values taken as
// they stand (XmlText's lookup without its escaping), in a narrow and a wide form.
#pragma once

#include <list>
#include <string>

// The start tag "<name>" and the end tag "</name>" of a name.
template <class Char> struct BasicTagPair {
    explicit BasicTagPair(const std::basic_string<Char>& name);
    std::basic_string<Char> open;
    std::basic_string<Char> close;
};
using TagPair = BasicTagPair<wchar_t>;
using NarrowTagPair = BasicTagPair<char>;

namespace TagText {

// "<name>" value "</name>".
std::wstring Wrap(const std::wstring& name, const std::wstring& value);
std::string Wrap(const std::string& name, const std::string& value);
// Removes the first element of the name (its start tag and the first end tag after it).
void Remove(std::wstring& text, const std::wstring& name);
void Remove(std::string& text, const std::string& name);
// Remove, when the name is not empty.
void RemoveIfNamed(std::wstring& text, const std::wstring& name);
void RemoveIfNamed(std::string& text, const std::string& name);
// The value of the first element of the name; false, value unchanged, when there is none.
bool Get(const std::wstring& text, const std::wstring& name, std::wstring& value);
bool Get(const std::string& text, const std::string& name, std::string& value);
// Replaces the element of the name by a new one at the end; nothing for an empty name.
void Set(std::wstring& text, const std::wstring& name, const std::wstring& value);
void Set(std::string& text, const std::string& name, const std::string& value);
// The names of the elements one after another at the top of the text.
void ListNames(const std::wstring& text, std::list<std::wstring>& names);
void ListNames(const std::string& text, std::list<std::string>& names);

} // namespace TagText
