// One built-in function as the main frame keeps it: its texts and actions.
#pragma once

#include <string>

#include "IXmlNode.h"
#include "ReqrMnts.h"
#include "commands/ActionInfoList.h"

namespace QVR::UI {

class CmnFunction : public IXmlNode {
public:
    // Takes id, name, desc and icon of the element and its actions; false when it does not parse.
    bool Load(const std::wstring& xml) override;

    std::wstring name;
    std::wstring id;
    std::wstring desc;
    std::wstring icon;
    std::wstring reserved1;
    std::wstring reserved2;
    ReqrMnts requirements;
    ActionInfoList actions;
};

} // namespace QVR::UI
