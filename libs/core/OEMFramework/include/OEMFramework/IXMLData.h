// An object loaded from XML text and attached to its owning manager.
#pragma once

#include <string>

class COEMManager;

class IXMLData {
public:
    virtual ~IXMLData() = default;
    // Stores the back pointer to the owning manager; returns 0.
    virtual long Attach(COEMManager* owner) = 0;
    // Clears the back pointer; returns 0.
    virtual long Detach() = 0;
    // Loads the object from XML text; returns 0.
    virtual long LoadFromXml(const std::wstring& xml) = 0;
};
