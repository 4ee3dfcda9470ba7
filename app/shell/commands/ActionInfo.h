// One action of an action list: its type, its parameters by element name and the requirements
// under which it may run.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "IXmlNode.h"
#include "ReqrMnts.h"
#include "common/MsXmlWrapper.h"

class ActionInfo : public IXmlNode {
public:
    // Loads an "actioninfo" element; false when it does not parse.
    bool Load(const std::wstring& xml) override;
    // Runs the action through the command manager when its requirements hold.
    bool IsAvailable();

    // Parses an action text (comments removed); null when it does not parse.
    static std::unique_ptr<MsXmlWrapper> Parse(const std::wstring& xml);

    const std::wstring& GetType() const { return type; }
    const std::map<std::wstring, std::wstring>& GetParams() const { return params; }

private:
    std::wstring type;
    std::map<std::wstring, std::wstring> params;
    ReqrMnts requirements;
};
