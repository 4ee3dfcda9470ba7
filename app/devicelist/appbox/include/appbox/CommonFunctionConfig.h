// The application box's model: the built-in functions of the installation and the user's
// arrangement of them and of the user's own programs, read from and written to the configuration.
#pragma once

#include <set>
#include <string>

#include "IXmlNode.h"
#include "appbox/FunctionInfo.h"

struct _xmlNode;
struct _xmlDoc;
class UIConfigMgr;
class ReqCmdMgr;

class CommonFunctionConfig : public IXmlNode {
public:
    CommonFunctionConfig();
    ~CommonFunctionConfig() override;
    CommonFunctionConfig(const CommonFunctionConfig&) = delete;
    CommonFunctionConfig& operator=(const CommonFunctionConfig&) = delete;

    // Places built-ins and adds user programs from an arrangement; false when its box is empty.
    bool Load(const std::wstring& xml) override;

    // Reads the built-in list of the shared store.
    void LoadCommonFunctions();
    // Replaces the entries by the built-ins of the list, when it parses.
    void ParseCommonFunctions(const std::wstring& xml);
    // Adds one built-in whose requirements hold.
    void ParseCommonFunction(const std::wstring& xml);
    // Reads the user's arrangement, rebuilding it when it is missing or names nothing in the box.
    void LoadUserFunctions();
    // Applies one function element of the box (inBox) or of the list.
    void ParseUserFunction(const std::wstring& xml, bool inBox);
    // Gives the entries not placed yet the places after the largest one.
    void AssignMissingPositions();
    // Closes the places of refused entries.
    void ClosePositionGaps();
    // Writes every entry into a fresh arrangement and stores it.
    void Store();
    // Renumbers every entry per section in key order and stores the base with them appended.
    void RebuildAndStore(const std::wstring& base);
    // Appends one function element for the entry to the section.
    void WriteFunction(FunctionInfo& info, _xmlNode* section, _xmlDoc* doc);

    // A copy of the entry map; the records are shared.
    FunctionMap GetEntries() const { return entries_; }
    // Replaces the entry map.
    void SetEntries(FunctionMap entries) { entries_ = std::move(entries); }

    // The empty arrangement.
    static const wchar_t* const kEmptyArrangement;

private:
    // Stores the arrangement's text unless the one read could not be parsed.
    void StoreText(const std::wstring& xml);

    FunctionMap entries_;
    std::set<int> droppedListPositions_;
    std::set<int> droppedBoxPositions_;
    UIConfigMgr* config_;
    ReqCmdMgr* reqCmdMgr_;
    // The stored arrangement did not parse: it is kept until one is read that does.
    bool keepStored_ = false;
};
