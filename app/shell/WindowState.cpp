#include "WindowState.h"

#include <string>

#include "plat/xml.h"

namespace WindowState {

// Replaces a foreign root, then finds or appends the element and writes the four attributes.
xmlNode* SetPosition(xmlDoc* doc, const char* name, long left, long right, long bottom, long top)
{
    xmlNode* root = plat::xml::rootElement(doc);
    if (root != nullptr && !plat::xml::isElementNamed(root, "appstates")) {
        xmlUnlinkNode(root);
        xmlFreeNode(root);
        root = nullptr;
    }
    if (root == nullptr) {
        root = xmlNewDocNode(doc, nullptr, plat::xml::xs("appstates"), nullptr);
        xmlDocSetRootElement(doc, root);
    }
    xmlNode* node = plat::xml::firstChildElement(root, name);
    if (node == nullptr)
        node = plat::xml::appendElement(root, name);
    plat::xml::setAttribute(node, "left", std::to_string(left));
    plat::xml::setAttribute(node, "right", std::to_string(right));
    plat::xml::setAttribute(node, "bottom", std::to_string(bottom));
    plat::xml::setAttribute(node, "top", std::to_string(top));
    return node;
}

} // namespace WindowState
