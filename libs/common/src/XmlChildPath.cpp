#include "XmlChildPath.h"

namespace XmlChildPath {

namespace {

// A name start character of the plain names taken here.
bool nameStart(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
}

// A later character of a plain name.
bool nameChar(wchar_t c)
{
    return nameStart(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.';
}

// Whether an element's name (UTF-8) is the ASCII name.
bool named(const xmlChar* elementName, std::wstring_view name)
{
    std::size_t i = 0;
    for (; elementName[i] != 0; ++i)
        if (i >= name.size() || static_cast<wchar_t>(elementName[i]) != name[i])
            return false;
    return i == name.size();
}

} // namespace

// Steps between single slashes, each a plain name.
bool Split(std::wstring_view path, bool absolute, Steps& steps)
{
    steps.count = 0;
    if (absolute) {
        if (path.size() < 2 || path[0] != L'/')
            return false;
        path.remove_prefix(1);
    }
    while (true) {
        std::size_t end = path.find(L'/');
        std::wstring_view step = path.substr(0, end);
        if (step.empty() || !nameStart(step[0]))
            return false;
        for (wchar_t c : step)
            if (!nameChar(c))
                return false;
        if (steps.count == steps.names.size())
            return false;
        steps.names[steps.count++] = step;
        if (end == std::wstring_view::npos)
            return true;
        path.remove_prefix(end + 1);
    }
}

// Depth first over the matching children, so the first hit is the first in document order.
xmlNode* First(xmlNode* start, const Steps& steps, const Accept* accept, std::size_t step)
{
    if (start == nullptr)
        return nullptr;
    const std::wstring_view name = steps.names[step];
    for (xmlNode* c = start->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || c->ns != nullptr || c->name == nullptr || !named(c->name, name))
            continue;
        if (step + 1 == steps.count) {
            if (accept == nullptr || (*accept)(c))
                return c;
            continue;
        }
        if (xmlNode* found = First(c, steps, accept, step + 1))
            return found;
    }
    return nullptr;
}

} // namespace XmlChildPath
