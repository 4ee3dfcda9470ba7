// The id-keyed element groups of MsXmlWrapper: creating a group's elements, writing one child per
// key, and finding the elements with their attributes and child texts.
#include "common/MsXmlWrapper.h"
#include "common/XmlElementMap.h"

#include "XmlChildPath.h"

#include <plat/text.h>
#include <plat/xml.h>

namespace {

// The group's container: for a plain base path found once, as adding below it cannot change which
// node the path selects first; for any other path looked up at each use.
class Container {
public:
    Container(MsXmlWrapper& doc, const XmlElementMap& map) : doc_(doc), map_(map)
    {
        XmlChildPath::Steps steps;
        fixed_ = XmlChildPath::Split(map.GetBasePath(), true, steps);
        if (fixed_)
            node_ = doc.SelectFirst(map.GetBasePath());
    }
    xmlNode* get() const { return fixed_ ? node_ : doc_.SelectFirst(map_.GetBasePath()); }

private:
    MsXmlWrapper& doc_;
    const XmlElementMap& map_;
    bool fixed_ = false;
    xmlNode* node_ = nullptr;
};

// The element of a key below the group's container; null when there is none.
xmlNode* elementOf(const Container& container, const XmlElementMap& map, const std::wstring& key)
{
    std::wstring name, id;
    map.SplitKey(key, name, id);
    xmlNode* found = nullptr;
    MsXmlWrapper::FindChildNode(container.get(), name, L"id", id, found);
    return found;
}

// One new element per key of the node table below the container, with its id and its filed
// attributes.
void createElements(const Container& container, const XmlElementMap& map)
{
    for (const auto& entry : map.NodeTable()) {
        std::wstring name, id;
        map.SplitKey(entry.first, name, id);
        xmlNode* parent = container.get();
        xmlNode* element = nullptr;
        if (parent == nullptr || MsXmlWrapper::AppendElement(parent, name, L"", element) != 0 || element == nullptr)
            continue;
        MsXmlWrapper::SetAttribute(element, L"id", id);
        XmlAttributeMap attrs;
        if (map.GetKeyAttributes(entry.first, attrs))
            MsXmlWrapper::SetAttributes(element, attrs, true);
    }
}

} // namespace

// One new element per key of the node table, with its id and its filed attributes.
void MsXmlWrapper::CreateElements(const XmlElementMap& map)
{
    createElements(Container(*this, map), map);
}

// Creates the group, then gives each key's element a child holding its non-empty value.
void MsXmlWrapper::WriteElementValues(const XmlElementMap& map, const std::wstring& childName,
                                      const std::map<std::wstring, std::wstring>& values)
{
    const Container container(*this, map);
    createElements(container, map);
    for (const auto& [key, text] : values) {
        xmlNode* element = elementOf(container, map, key);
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
    const Container container(*this, map);
    for (const auto& [key, known] : map.NodeTable()) {
        xmlNode* node = known != nullptr ? known : elementOf(container, map, key);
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
