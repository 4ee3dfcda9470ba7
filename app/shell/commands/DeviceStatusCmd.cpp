#include "commands/DeviceStatusCmd.h"

#include "commands/ReqCmdMgr.h"
#include "common/DeviceData.h"
#include "common/StringUtil.h"
#include "uimanager/IUIManagerServices.h"

// Registers the check as "DeviceStatus".
DeviceStatusCmd::DeviceStatusCmd()
{
    ReqCmdMgr::Instance()->RegisterReqCmd(L"DeviceStatus", this);
}

// Unregisters the check.
DeviceStatusCmd::~DeviceStatusCmd()
{
    ReqCmdMgr::Instance()->UnRegisterReqCmd(L"DeviceStatus");
}

// Whether the selected device's status word or unique id matches the lower-cased key.
bool DeviceStatusCmd::Check(std::wstring param)
{
    StringUtil::ToLower(param);
    DeviceData device;
    IUIManagerServices::Instance()->GetSelectedDevice(&device);
    if (param == L"disconnected")
        return device.status == 5;
    if (param == L"active")
        return device.status == 2;
    if (param == L"idle")
        return device.status == 0;
    if (param == L"sleep")
        return device.status == 1;
    if (param == L"alldevice")
        return device.uniqueid == -2;
    if (param == L"nodevice")
        return device.uniqueid < 1;
    return false;
}
