// Requirement check "UserMode": the user-preferences screen reports that user mode.
#pragma once

#include <cstddef>
#include <string>

#include "commands/IReqCmd.h"

class UserModeCmd : public IReqCmd {
public:
    // Registers the check as "UserMode".
    UserModeCmd();
    // Unregisters the check.
    ~UserModeCmd() override;
    UserModeCmd(const UserModeCmd&) = delete;
    UserModeCmd& operator=(const UserModeCmd&) = delete;

    bool Check(std::wstring param) override;

    // The page-event answer size.
    static constexpr std::size_t kAnswerChars = 10240;
};
