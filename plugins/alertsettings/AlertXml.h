// The few document operations the alert settings need, over the suite's XML wrapper: nodes and
// texts by path, attributes, an element's content replaced by markup, and the document's markup.
// A path or node that is missing skips the step; nothing here throws.
#pragma once

#include <string>

#include <libxml/tree.h>

#include "common/MsXmlWrapper.h"

namespace AlertXml {

// The first node the path selects in the document; null when none.
xmlNode* Select(MsXmlWrapper& doc, const std::wstring& path, xmlNode* context = nullptr);
// The text content of the first node the path selects; false (text unchanged) when none.
bool TextByPath(MsXmlWrapper& doc, const std::wstring& path, std::wstring& text);
// Makes the text the whole content of the first node the path selects; false when none.
bool SetTextByPath(MsXmlWrapper& doc, const std::wstring& path, const std::wstring& text);
// Makes the text the whole content of the node.
void SetText(xmlNode* node, const std::wstring& text);
// Sets (or replaces) an attribute of an element; false for a null node.
bool SetAttribute(xmlNode* node, const std::wstring& name, const std::wstring& value);
// Replaces the element's content by the markup, keeping its name and attributes; false when the
// node is missing or the markup does not parse.
bool ReplaceElementContent(xmlNode* node, const std::wstring& innerXml);
// The markup of the element's children.
std::wstring ChildrenXml(xmlNode* node);
// The markup of a node.
std::wstring NodeXml(const xmlNode* node);
// The document's markup without a declaration: its top-level nodes one after another.
std::wstring DocumentXml(const MsXmlWrapper& doc);

} // namespace AlertXml
