#include "commands/DeviceTypeCmd.h"

#include "commands/ReqCmdMgr.h"
#include "common/DeviceData.h"
#include "common/StringUtil.h"
#include "uimanager/IUIManagerServices.h"

// Registers the check as "DeviceType".
DeviceTypeCmd::DeviceTypeCmd()
{
    ReqCmdMgr::Instance()->RegisterReqCmd(L"DeviceType", this);
}

// Unregisters the check.
DeviceTypeCmd::~DeviceTypeCmd()
{
    ReqCmdMgr::Instance()->UnRegisterReqCmd(L"DeviceType");
}

// Whether the selected device is of the lower-cased kind.
bool DeviceTypeCmd::Check(std::wstring param)
{
    StringUtil::ToLower(param);
    DeviceData device;
    IUIManagerServices::Instance()->GetSelectedDevice(&device);
    if (param == L"usb")
        return device.isusb == 1;
    if (param == L"network")
        return device.isusb == 0;
    if (param == L"isipv6")
        return device.isipv6 == 1;
    if (param == L"legacy")
        return device.isqvrsupported == 0;
    if (param == L"spooler")
        return device.bisfromspooler == 1;
    return false;
}
