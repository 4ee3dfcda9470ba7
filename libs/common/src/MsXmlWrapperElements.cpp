// The id-keyed element groups of MsXmlWrapper: creating a group's elements, writing one child per
// key, and finding the elements with their attributes and child texts.
#include "common/MsXmlWrapper.h"
#include "common/XmlElementMap.h"

#include <plat/text.h>
#include <plat/xml.h>

namespace {

// The element of a key below the group's container; null when there is none.
xmlNode* elementOf(MsXmlWrapper& doc, const XmlElementMap& map, const std::wstring& key)
{
    std::wstring name, id;
    map.SplitKey(key, name, id);
    xmlNode* found = nullptr;
    doc.SelectFindChildNode(map.GetBasePath(), name, L"id", id, found);
    return found;
}

} // namespace

// One new element per key of the node table, with its id and its filed attributes.
void MsXmlWrapper::CreateElements(const XmlElementMap& map)
{
    for (const auto& entry : map.NodeTable()) {
        std::wstring name, id;
        map.SplitKey(entry.first, name, id);
        xmlNode* element = nullptr;
        if (SelectAppendChild(map.GetBasePath(), name, L"", element) != 0 || element == nullptr)
            continue;
        SetAttribute(element, L"id", id);
        XmlAttributeMap attrs;
        if (map.GetKeyAttributes(entry.first, attrs))
            SetAttributes(element, attrs, true);
    }
}

// Creates the group, then gives each key's element a child holding its non-empty value.
void MsXmlWrapper::WriteElementValues(const XmlElementMap& map, const std::wstring& childName,
                                      const std::map<std::wstring, std::wstring>& values)
{
    CreateElements(map);
    for (const auto& [key, text] : values) {
        xmlNode* element = elementOf(*this, map, key);
        if (element == nullptr || text.empty())
            continue;
        xmlNode* child = nullptr;
        AppendElement(element, childName, text, child);
    }
}

// Finds each key's element (when not yet known) and reads its attributes into the map's tables.
void MsXmlWrapper::ReadElements(XmlElementMap& map)
{
    XmlNodeTable nodes;
    XmlAttributeTable attributes;
    for (const auto& [key, known] : map.NodeTable()) {
        xmlNode* node = known != nullptr ? known : elementOf(*this, map, key);
        XmlAttributeMap attrs;
        GetAttributes(node, attrs);
        nodes[key] = node;
        attributes[key] = std::move(attrs);
    }
    map.SetAttributeTable(attributes);
    map.SetNodeTable(nodes);
}

// Reads the group, then the text of the first node the child path selects below each element.
void MsXmlWrapper::ReadElementValues(XmlElementMap& map, const std::wstring& childPath,
                                     std::map<std::wstring, std::wstring>& values)
{
    ReadElements(map);
    for (const auto& [key, node] : map.NodeTable()) {
        if (node == nullptr)
            continue;
        xmlNode* child = nullptr;
        FindChildNode(node, childPath, {}, {}, child);
        values[key] = child != nullptr ? plat::fromUtf8(plat::xml::textOf(child)) : std::wstring();
    }
}
