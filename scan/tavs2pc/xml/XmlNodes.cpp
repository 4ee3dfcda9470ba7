// TinyXML helpers of the scan protocol classes.
#include "XmlNodes.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace SXMLProtocolHelper {

// The first child element of `node` named exactly `name`; null when there is none or no node.
TiXmlElement* FirstChildElement(const TiXmlNode* node, const char* name)
{
    if (!node)
        return nullptr;
    for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling()) {
        const TiXmlElement* e = c->ToElement();
        if (e && std::strcmp(e->Value(), name) == 0)
            return const_cast<TiXmlElement*>(e);
    }
    return nullptr;
}

// Walks an element path; null when a step is missing.
TiXmlElement* FindPath(const TiXmlNode* node, std::initializer_list<const char*> names)
{
    TiXmlElement* cur = nullptr;
    for (const char* name : names) {
        cur = FirstChildElement(node, name);
        if (!cur)
            return nullptr;
        node = cur;
    }
    return cur;
}

// The attribute `name` of `element`, empty when the element or the attribute is missing.
std::string AttributeText(const TiXmlElement* element, const char* name)
{
    if (!element)
        return {};
    const char* v = element->Attribute(name);
    return v ? std::string(v) : std::string();
}

// Whether `element` carries the attribute `name`.
bool HasAttribute(const TiXmlElement* element, const char* name)
{
    return element && element->Attribute(name) != nullptr;
}

// The text of the element's first child when that is a text node, else empty.
std::string ElementText(const TiXmlNode* node)
{
    if (!node || !node->ToElement())
        return {};
    const TiXmlNode* first = node->FirstChild();
    if (!first || !first->ToText())
        return {};
    return first->Value();
}

// The C library's decimal conversion, clamped to 32 bits.
int ToInt(const std::string& text)
{
    errno = 0;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// ToInt with a negative result read as 0.
int ToCount(const std::string& text)
{
    int v = ToInt(text);
    return v < 0 ? 0 : v;
}

// ASCII letters a to z in upper case.
std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Parses `text` into `doc`, with zero bytes after the text.
void ParseXml(TiXmlDocument& doc, const std::string& text, TiXmlEncoding encoding)
{
    std::string padded = text;
    padded.append(8, '\0');
    doc.Parse(padded.c_str(), nullptr, encoding);
}

// Loads a file the same way; false when it cannot be read or does not parse.
bool LoadXmlFile(TiXmlDocument& doc, const std::string& path, TiXmlEncoding encoding)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ParseXml(doc, text, encoding);
    return !doc.Error();
}

// Prints a document or node with TinyXML's printer at its defaults (four blanks, "\n").
std::string PrintNode(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}

// Whether `path` may go into a request line: printable ASCII without blanks, not empty.
bool IsRequestPath(const std::string& path)
{
    if (path.empty())
        return false;
    for (unsigned char c : path)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

} // namespace SXMLProtocolHelper
