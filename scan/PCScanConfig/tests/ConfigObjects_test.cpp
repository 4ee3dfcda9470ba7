// The configuration objects in process: the shared profile manager's life and null out pointers.
#include "ConfigServerModule.h"
#include "QVRFaxConfig.h"
#include "ScanProfileMgr.h"
#include "WexConfig.h"

#include <gtest/gtest.h>

using PCScanConfig::ConfigServerModule;
using PCScanConfig::QVRFaxConfig;
using ServerMgr = PCScanConfig::ScanProfileMgr;
using PCScanConfig::WexConfig;

TEST(ConfigObjects, ManagerComesWithTheFirstObjectAndGoesWithTheLast)
{
    EXPECT_FALSE(ServerMgr::Exists());
    ComPtr<IWexConfig_CALDER> wex;
    ASSERT_EQ(plat::com::createObject<WexConfig>(nullptr, IID_IWexConfig_CALDER, wex.putVoid()), S_OK);
    EXPECT_TRUE(ServerMgr::Exists());
    ComPtr<IFaxConfig_CALDER> fax;
    ASSERT_EQ(plat::com::createObject<QVRFaxConfig>(nullptr, IID_IFaxConfig_CALDER, fax.putVoid()), S_OK);
    EXPECT_EQ(ConfigServerModule::LockCount(), 2);
    wex.reset();
    EXPECT_TRUE(ServerMgr::Exists());
    fax.reset();
    EXPECT_FALSE(ServerMgr::Exists());
    EXPECT_TRUE(ConfigServerModule::CanUnload());
    ASSERT_EQ(plat::com::createObject<WexConfig>(nullptr, IID_IWexConfig_CALDER, wex.putVoid()), S_OK);
    EXPECT_TRUE(ServerMgr::Exists());
}

TEST(ConfigObjects, NullOutPointersAreRefused)
{
    ComPtr<IWexConfig_CALDER> wex;
    ASSERT_EQ(plat::com::createObject<WexConfig>(nullptr, IID_IWexConfig_CALDER, wex.putVoid()), S_OK);
    EXPECT_EQ(wex->GetNetUserInfo(nullptr, L"10.0.0.1"), E_POINTER);
    EXPECT_EQ(wex->GetScanProfileList(nullptr, L"10.0.0.1", -1), E_POINTER);
    EXPECT_EQ(wex->GetFaxProfile(nullptr, L"10.0.0.1"), E_POINTER);
    EXPECT_EQ(wex->GetFaxAgentInfo(nullptr, L"10.0.0.1"), E_POINTER);
    ComPtr<IFaxConfig_CALDER> fax;
    ASSERT_EQ(plat::com::createObject<QVRFaxConfig>(nullptr, IID_IFaxConfig_CALDER, fax.putVoid()), S_OK);
    EXPECT_EQ(fax->GetFaxSetting(nullptr, 0, L"10.0.0.1"), E_POINTER);
}
