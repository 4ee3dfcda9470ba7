// An element written from values: its markup as a text, or the same element built into a document
// directly where that gives what parsing the markup would.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <utility>
#include <vector>

struct XmlTextElement {
    std::wstring name;
    // Written in this order.
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    // The element's text, used when it has no children.
    std::wstring text;
    std::vector<XmlTextElement> children;

    // "<name a="v">text or children</name>", values escaped; "<name a="v"/>" for an element with
    // attributes and nothing in it.
    std::wstring Markup() const;
    // The markup of the children one after another.
    std::wstring ChildrenMarkup() const;
    // Replaces the node's content by the children, as replacing it by their parsed markup would,
    // where the node has no attributes or namespaces, every name is a plain one and every text and
    // value stays as it is in a parse (XML characters, no carriage return; no white space but
    // blanks in a value); false, the node unchanged, otherwise.
    bool ReplaceContentOf(xmlNode* node) const;
};
