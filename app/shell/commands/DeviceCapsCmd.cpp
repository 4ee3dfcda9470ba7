#include "commands/DeviceCapsCmd.h"

#include <cstdint>
#include <utility>

#include "commands/ReqCmdMgr.h"
#include "common/DeviceData.h"
#include "common/StringUtil.h"
#include "uimanager/IUIManagerServices.h"

// Registers the check as "DeviceCaps".
DeviceCapsCmd::DeviceCapsCmd()
{
    ReqCmdMgr::Instance()->RegisterReqCmd(L"DeviceCaps", this);
}

// Unregisters the check.
DeviceCapsCmd::~DeviceCapsCmd()
{
    ReqCmdMgr::Instance()->UnRegisterReqCmd(L"DeviceCaps");
}

// Whether the selected device's capability flag for the lower-cased key is 1.
bool DeviceCapsCmd::Check(std::wstring param)
{
    StringUtil::ToLower(param);
    DeviceData device;
    IUIManagerServices::Instance()->GetSelectedDevice(&device);
    const DeviceCapsData& caps = device.devicecaps;
    const std::pair<const wchar_t*, std::uint32_t> flags[] = {
        {L"print", caps.bisprint},
        {L"scan", caps.bisscanner},
        {L"fax", caps.bisfax},
        {L"pdfprint", caps.bispdfprint},
        {L"pylo", caps.bispylo},
        {L"jobaccounting", caps.jobaccounting},
        {L"scan2pc", caps.scan2pc},
        {L"fax2pc", caps.fax2pc},
        {L"devicesettings", caps.bisshowdevicesettings},
        {L"showpylo", caps.bisshowlinktoprog},
        {L"solutionsettings", caps.solutionsetting},
        {L"showpylosolnsett", caps.solutionsettinglink},
    };
    for (const auto& [key, flag] : flags)
        if (param == key)
            return flag == 1;
    return false;
}
