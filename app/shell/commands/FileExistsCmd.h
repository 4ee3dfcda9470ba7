// Requirement check "FileExist": a file or folder matches a pattern with environment variables.
#pragma once

#include <cstddef>
#include <string>

#include "commands/IReqCmd.h"

class FileExistsCmd : public IReqCmd {
public:
    // Registers the check as "FileExist".
    FileExistsCmd();
    // Unregisters the check.
    ~FileExistsCmd() override;
    FileExistsCmd(const FileExistsCmd&) = delete;
    FileExistsCmd& operator=(const FileExistsCmd&) = delete;

    bool Check(std::wstring param) override;

    // The longest expanded pattern, with its terminating zero.
    static constexpr std::size_t kMaxPath = 260;
};
