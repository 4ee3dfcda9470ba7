// One configured tab of the tab bar: its number, texts, requirements and actions.
#pragma once

#include <string>

#include "IXmlNode.h"
#include "ReqrMnts.h"
#include "commands/ActionInfoList.h"

class ReqCmdMgr;

namespace QVR::UI {

class TabInfo : public IXmlNode {
public:
    TabInfo();
    ~TabInfo() override;
    TabInfo(const TabInfo&) = delete;
    TabInfo& operator=(const TabInfo&) = delete;

    // Loads a "tab" element and evaluates its requirements; false when the text does not parse.
    bool Load(const std::wstring& xml) override;
    // Loads a "tab" element, evaluating its requirements when asked; false when it does not parse.
    bool LoadNode(const std::wstring& xml, bool evaluate);
    // Evaluates the requirements for the selected device and keeps the verdict.
    bool EvaluateRequirements();
    // The tab number (the decimal id, 0 when it does not read as one).
    int GetId() const;
    // The element of the header page: the id and the translated name, escaped.
    std::wstring ToXml() const;

    const std::wstring& GetName() const { return m_tabName; }
    const std::wstring& GetScreenId() const { return m_tabScreenId; }
    bool RequirementsMet() const { return m_requirementsMet; }
    ActionInfoList& GetActions() { return m_actions; }

private:
    std::wstring m_tabId;
    std::wstring m_tabName = L" ";
    std::wstring m_tabDesc = L" ";
    std::wstring m_tabIcon = L" ";
    std::wstring m_tabScreenId = L" ";
    bool m_requirementsMet = false;
    ReqrMnts m_requirements;
    ReqCmdMgr* m_reqCmdMgr;
    ActionInfoList m_actions;
};

} // namespace QVR::UI
