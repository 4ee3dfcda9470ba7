// The table of a group of sibling elements told apart by their "id" attribute: where the group
// stands, the name of its elements, the attributes to give each key's element and, once found,
// each key's element. MsXmlWrapper creates, writes and reads the group from it.
#pragma once

#include <libxml/tree.h>

#include <map>
#include <string>

#include "common/MsXmlWrapper.h"

// Key (the element's id) to its element, null until found.
using XmlNodeTable = std::map<std::wstring, xmlNode*>;
// Key to the attributes of its element.
using XmlAttributeTable = std::map<std::wstring, XmlAttributeMap>;

class XmlElementMap {
public:
    XmlElementMap() = default;

    // Empties the path, the element name and the fixed id; the tables stay.
    void Reset();
    void SetBasePath(const std::wstring& path) { basePath_ = path; }
    std::wstring GetBasePath() const { return basePath_; }
    // Names the group's elements; keys are then plain ids.
    void SetElementName(const std::wstring& name);
    const std::wstring& GetElementName() const { return elementName_; }
    // The element name and the id of a key.
    void SplitKey(const std::wstring& key, std::wstring& elementName, std::wstring& id) const;
    void SetNodeTable(const XmlNodeTable& table) { nodeTable_ = table; }
    void GetNodeTable(XmlNodeTable& table) const { table = nodeTable_; }
    const XmlNodeTable& NodeTable() const { return nodeTable_; }
    void SetAttributeTable(const XmlAttributeTable& table) { attributeTable_ = table; }
    const XmlAttributeTable& AttributeTable() const { return attributeTable_; }
    // The attributes filed for the key (attrs emptied first); false when none are.
    bool GetKeyAttributes(const std::wstring& key, XmlAttributeMap& attrs) const;
    int KeyMode() const { return keyMode_; }

private:
    std::wstring basePath_;
    std::wstring elementName_;
    std::wstring fixedId_;
    int keyMode_ = 1;
    XmlAttributeTable attributeTable_;
    XmlNodeTable nodeTable_;
};

// map[key] = value, inserting the key when absent.
void SetMapEntry(std::map<std::wstring, std::wstring>& map, const std::wstring& key,
                 const std::wstring& value);
