// An action list: the "actioninfo" items of an "actions" element, in document order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "IXmlNode.h"
#include "commands/ActionInfo.h"

class ActionInfoList : public IXmlNode {
public:
    // Appends an item per "actioninfo" element and each element after it; false when it does not parse.
    bool Load(const std::wstring& xml) override;
    // Runs every item in order and answers whether all succeeded.
    bool IsAvailable();

    const std::vector<std::unique_ptr<ActionInfo>>& GetItems() const { return items; }
    // Whether an item shows another screen in the main view ("Navigate", "NavigateWithParam").
    bool Navigates() const;
    // The screens those items show, by their "screenid".
    std::vector<std::wstring> NavigatedScreens() const;

private:
    std::vector<std::unique_ptr<ActionInfo>> items;
};
