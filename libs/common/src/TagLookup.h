// The lookup of elements "<name>value</name>" in a plain text, for wide and narrow texts alike:
// XmlText (which escapes values) and TagText (which takes them as they stand) share it.
#pragma once

#include <cstddef>
#include <list>
#include <string>

namespace TagLookup {

// The start tag and the end tag of a name.
template <class Char>
void MakeTags(const std::basic_string<Char>& name, std::basic_string<Char>& open, std::basic_string<Char>& close)
{
    open.assign(1, Char('<')).append(name).push_back(Char('>'));
    close.assign(1, Char('<')).append(1, Char('/')).append(name).push_back(Char('>'));
}

// The first element of a name: the start of its start tag, of its value and of its end tag (the
// first after the start tag); false when either tag is missing.
template <class Char>
bool Find(const std::basic_string<Char>& text, const std::basic_string<Char>& name, std::size_t& start,
          std::size_t& valueStart, std::size_t& end)
{
    std::basic_string<Char> open, close;
    MakeTags(name, open, close);
    start = text.find(open);
    if (start == std::basic_string<Char>::npos)
        return false;
    valueStart = start + open.size();
    end = text.find(close, valueStart);
    return end != std::basic_string<Char>::npos;
}

// Erases the first element of a name, tags included.
template <class Char> void Remove(std::basic_string<Char>& text, const std::basic_string<Char>& name)
{
    std::size_t start, valueStart, end;
    if (Find(text, name, start, valueStart, end))
        text.erase(start, end + name.size() + 3 - start);
}

// The names of the elements that follow one another at the top of the text.
template <class Char> void ListNames(const std::basic_string<Char>& text, std::list<std::basic_string<Char>>& names)
{
    using String = std::basic_string<Char>;
    names.clear();
    String rest = text;
    while (!rest.empty()) {
        const std::size_t lt = rest.find(Char('<'));
        if (lt == String::npos)
            return;
        const std::size_t gt = rest.find(Char('>'), lt);
        if (gt == String::npos)
            return;
        String name = rest.substr(lt + 1, gt - lt - 1), open, close;
        MakeTags(name, open, close);
        const std::size_t end = rest.find(close, gt + 1);
        if (end == String::npos)
            return;
        names.push_back(std::move(name));
        rest = rest.substr(end + close.size());
    }
}

} // namespace TagLookup
