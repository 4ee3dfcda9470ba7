// Requirement check "RegistryKeyExist": the registry value an element's "key" attribute names can be read.
#pragma once

#include <string>

#include "commands/IReqCmd.h"

class RegistryKeyExistCmd : public IReqCmd {
public:
    // Registers the check as "RegistryKeyExist".
    RegistryKeyExistCmd();
    // Unregisters the check.
    ~RegistryKeyExistCmd() override;
    RegistryKeyExistCmd(const RegistryKeyExistCmd&) = delete;
    RegistryKeyExistCmd& operator=(const RegistryKeyExistCmd&) = delete;

    bool Check(std::wstring param) override;

    // The most value bytes the check reads.
    static constexpr unsigned kValueBytes = 520;
};
