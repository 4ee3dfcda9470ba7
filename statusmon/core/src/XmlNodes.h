// Node helpers of the document readers, in wide text.
#pragma once

#include <string>
#include <vector>

#include "plat/xml.h"

namespace xmlnodes {

// The child nodes of a node in document order, whitespace-only text left out.
std::vector<xmlNode*> children(const xmlNode* node);
// The text of a node (all its descendant text).
std::wstring text(const xmlNode* node);
// The value of an attribute.
std::wstring value(const xmlAttr* attribute);
// The attribute's name in upper case.
std::wstring upperName(const xmlAttr* attribute);
// The first element of the document named exactly `name`, in document order; null when none.
xmlNode* firstElementNamed(const xmlDoc* doc, const std::string& name);

} // namespace xmlnodes
