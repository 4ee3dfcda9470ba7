#include "common/XmlElementMap.h"

// Back to the state after construction, tables kept.
void XmlElementMap::Reset()
{
    basePath_.clear();
    elementName_.clear();
    fixedId_.clear();
    keyMode_ = 1;
}

// Names the elements; every key is an id from now on.
void XmlElementMap::SetElementName(const std::wstring& name)
{
    elementName_ = name;
    fixedId_.clear();
    keyMode_ = 3;
}

// Every key names an element of the group's one name.
void XmlElementMap::SplitKey(const std::wstring& key, std::wstring& elementName, std::wstring& id) const
{
    elementName = elementName_;
    id = key;
}

// Copies the key's attribute map out.
bool XmlElementMap::GetKeyAttributes(const std::wstring& key, XmlAttributeMap& attrs) const
{
    attrs.clear();
    auto it = attributeTable_.find(key);
    if (it == attributeTable_.end())
        return false;
    attrs = it->second;
    return true;
}

// Sets or inserts one entry.
void SetMapEntry(std::map<std::wstring, std::wstring>& map, const std::wstring& key,
                 const std::wstring& value)
{
    map[key] = value;
}
