#include "commands/UserModeCmd.h"

#include <vector>

#include "commands/ReqCmdMgr.h"
#include "common/StringUtil.h"
#include "uimanager/IUIManagerServices.h"

// Registers the check as "UserMode".
UserModeCmd::UserModeCmd()
{
    ReqCmdMgr::Instance()->RegisterReqCmd(L"UserMode", this);
}

// Unregisters the check.
UserModeCmd::~UserModeCmd()
{
    ReqCmdMgr::Instance()->UnRegisterReqCmd(L"UserMode");
}

// Asks "userpreferences.usermode" for the current mode and compares it without regard to case. The
// answer buffer has the page-event size, as any logic class may fill it that far.
bool UserModeCmd::Check(std::wstring param)
{
    std::vector<wchar_t> answer(kAnswerChars, L'\0');
    IUIManagerServices::Instance()->onExternalEvent(L"userpreferences.usermode", L"get", L"", answer.data());
    answer.back() = L'\0';
    StringUtil::ToLower(param);
    return StringUtil::EqualNoCase(param, answer.data());
}
