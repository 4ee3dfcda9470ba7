// The manager of detail groups: a logic class that keeps its groups by name and owns the
// information document they fill.
#pragma once

#include "ISubGroup.h"
#include "uimanager/ILogicClass.h"

#include <string>

namespace QVR::DetailInfo {

// The information document: its path and the name of its root element.
struct DocumentInfo {
    std::wstring path;
    std::wstring root;
};

class ISubgrpMgr : public ILogicClass {
public:
    // Keeps the group under its name; 1.
    virtual int RegisterGroup(std::wstring name, ISubGroup* group) = 0;
    // Copies the document's path and root name; 0.
    virtual int GetDocumentInfo(DocumentInfo& info) = 0;
};

} // namespace QVR::DetailInfo
