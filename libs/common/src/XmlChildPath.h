// Paths of plain child steps ("/a/b/c", or "a/b" from a node): the first node they select, found by
// walking the children in document order instead of evaluating an XPath expression. Any other path
// (predicates, axes, "//", "*", attributes, prefixes, blanks) is left to XPath.
#pragma once

#include <libxml/tree.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

namespace XmlChildPath {

// The element names of a plain path, views into the path.
struct Steps {
    std::array<std::wstring_view, 16> names;
    std::size_t count = 0;
};

// The steps of a plain path (ASCII names, at most 16 steps); false when the path is not one.
bool Split(std::wstring_view path, bool absolute, Steps& steps);

// Whether a selected element is the one looked for.
using Accept = std::function<bool(const xmlNode*)>;

// The first element in document order that the names select below the node (a document for an
// absolute path) and that accept takes (any when null); null when none. Names match elements
// without a namespace, as XPath name tests do.
xmlNode* First(xmlNode* start, const Steps& steps, const Accept* accept = nullptr, std::size_t step = 0);

} // namespace XmlChildPath
