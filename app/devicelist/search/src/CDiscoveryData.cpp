#include "devicelist/CDiscoveryData.h"

#include <atomic>

#include "UIConfigMgr.h"
#include "plat/trace.h"

namespace {

std::atomic<UIConfigMgr*> g_config{nullptr};

} // namespace

// Keeps the UI configuration manager.
int CDiscoveryData::InitConfig()
{
    UIConfigMgr* config = UIConfigMgr::Instance();
    g_config.store(config);
    plat::trace(config != nullptr ? L"CDiscoveryData::InitConfig: TRUE"
                                  : L"CDiscoveryData::InitConfig: FALSE");
    return config != nullptr ? 1 : 0;
}

// The manager InitConfig took.
UIConfigMgr* CDiscoveryData::Config()
{
    return g_config.load();
}
