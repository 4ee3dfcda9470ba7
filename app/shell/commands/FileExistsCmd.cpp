#include "commands/FileExistsCmd.h"

#include "commands/ReqCmdMgr.h"
#include "common/FileUtil.h"
#include "plat/env.h"

// Registers the check as "FileExist".
FileExistsCmd::FileExistsCmd()
{
    ReqCmdMgr::Instance()->RegisterReqCmd(L"FileExist", this);
}

// Unregisters the check.
FileExistsCmd::~FileExistsCmd()
{
    ReqCmdMgr::Instance()->UnRegisterReqCmd(L"FileExist");
}

// Expands %NAME% within 260 characters, then looks for a file or folder matching the pattern.
bool FileExistsCmd::Check(std::wstring param)
{
    std::wstring pattern = plat::expandEnvironment(param);
    if (pattern.size() >= kMaxPath)
        return false;
    for (wchar_t& c : pattern)
        if (c == L'\\')
            c = L'/';
    return !FileUtil::GetFirstFileName(pattern).empty();
}
