// A configuration object loaded from the XML text of its element.
#pragma once

#include <string>

class IXmlNode {
public:
    virtual ~IXmlNode() = default;
    // Loads the object from the element's serialised XML.
    virtual bool Load(const std::wstring& xml) = 0;
};
