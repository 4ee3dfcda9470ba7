// The process-wide UI configuration manager: the application's road to the shared configuration.
#pragma once

#include <string>

class UIConfigMgr {
public:
    // The process-wide UI configuration manager, created on first call.
    static UIConfigMgr* Instance();

    // The element under section and key of the configuration shared by all users; 0 when found.
    long GetConfigData(const std::wstring& section, const std::wstring& key, std::wstring& value);
};
