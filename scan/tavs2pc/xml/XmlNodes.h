// Small TinyXML helpers of the scan protocol classes: element paths, attribute values and the
// C library's number conversions the readers apply to element texts.
#pragma once

#include <tinyxml.h>

#include <initializer_list>
#include <string>

namespace SXMLProtocolHelper {

// The first child element of `node` named exactly `name`; null when there is none or no node.
TiXmlElement* FirstChildElement(const TiXmlNode* node, const char* name);
// Walks `names` from `node`, each step the first child element of that name; null when a step is
// missing.
TiXmlElement* FindPath(const TiXmlNode* node, std::initializer_list<const char*> names);
// The attribute `name` of `element`, empty when the element or the attribute is missing.
std::string AttributeText(const TiXmlElement* element, const char* name);
// Whether `element` carries the attribute `name`.
bool HasAttribute(const TiXmlElement* element, const char* name);
// The text of the element's first child when that is a text node, else empty.
std::string ElementText(const TiXmlNode* node);
// The C library's decimal conversion: leading blanks and one sign, stops at the first other
// character, no digits give 0; clamped to the 32-bit range.
int ToInt(const std::string& text);
// ToInt with a negative result read as 0.
int ToCount(const std::string& text);
// ASCII letters a to z in upper case.
std::string UpperAscii(std::string text);
// Parses `text` into `doc`. TinyXML steps over a whole UTF-8 sequence from its lead byte, also past
// the end of the text, so the text is handed over with zero bytes after it.
void ParseXml(TiXmlDocument& doc, const std::string& text, TiXmlEncoding encoding);
// Loads a file the same way; false when it cannot be read or does not parse.
bool LoadXmlFile(TiXmlDocument& doc, const std::string& path, TiXmlEncoding encoding);
// Prints a document or node with TinyXML's printer at its defaults (four blanks, "\n").
std::string PrintNode(const TiXmlNode& node);
// Whether `path` may go into a request line: printable ASCII without blanks, not empty.
bool IsRequestPath(const std::string& path);

} // namespace SXMLProtocolHelper
