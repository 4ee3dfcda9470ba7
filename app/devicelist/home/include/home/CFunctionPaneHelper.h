// The function pane's work: the function configuration and the direct functions, the functions
// document, the enabled functions of the selected device and the launches.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appbox/FunctionInfo.h"
#include "devicelist/DirectFunction.h"

class DeviceList;
class IUIManager;
class ReqCmdMgr;

class CFunctionPaneHelper {
public:
    explicit CFunctionPaneHelper(IUIManager* ui);

    // Reloads the configuration and the direct functions and writes the functions document.
    std::wstring BuildFunctionsXml();
    // "disabled;...#enabled,..." for the device list's selected device.
    std::wstring EnableDisable();
    // Launches the function of "type;id;key".
    void LaunchFunction(const std::wstring& data);
    // The common function named by the key (or its translation).
    void LaunchCommonFunction(const std::wstring& id, const std::wstring& key);
    // Starts the program; false when it did not start.
    bool LaunchApp(const std::wstring& path);
    // The image of a built-in function.
    static std::wstring GetFunctionIcon(const FunctionInfo& function);
    // The id of the direct function of the name; empty when there is none.
    std::wstring GetDirectFunctionId(const std::wstring& name) const;

private:
    // Reloads the configuration, splits it and copies the direct functions.
    void Reload();
    // The label and tooltip of a direct function, "label^[]^tooltip".
    std::wstring DirectText(const DirectFunction& function);
    // Shows the launch failure message for the function.
    void ShowLaunchFailure(const FunctionInfo& function);

    IUIManager* m_ui;
    FunctionMap m_byName;
    std::map<int, std::shared_ptr<FunctionInfo>> m_boxFunctions;
    std::map<int, std::shared_ptr<FunctionInfo>> m_listFunctions;
    std::vector<DirectFunction> m_directFunctions;
    int m_nextId = 5;
    ReqCmdMgr* m_requirements = nullptr;
    DeviceList* m_list = nullptr;
};
