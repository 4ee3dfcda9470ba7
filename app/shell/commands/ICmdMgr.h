// The registry of executable actions by name, through which every action runs. Crosses the plug-in
// boundary as a table of virtual functions: keep the slot order.
#pragma once

#include <map>
#include <string>

class IAction;

class ICmdMgr {
public:
    virtual ~ICmdMgr() = default;
    virtual void RegisterAction(std::wstring name, IAction* action) = 0;
    virtual void UnRegisterAction(std::wstring name) = 0;
    virtual bool execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params) = 0;
};
