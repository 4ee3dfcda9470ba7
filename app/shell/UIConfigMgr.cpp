#include "UIConfigMgr.h"

#include "Config/IConfigMgr.h"
#include "common/Singleton.h"

// The process-wide UI configuration manager, created on first call under its own lock.
UIConfigMgr* UIConfigMgr::Instance()
{
    return Singleton<UIConfigMgr>::Instance();
}

// Reads the entry from the shared configuration file (selector 0).
long UIConfigMgr::GetConfigData(const std::wstring& section, const std::wstring& key, std::wstring& value)
{
    return IConfigMgr::IGetConfigData(0, section, key, value);
}
