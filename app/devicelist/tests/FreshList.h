// Test fixture: a fresh configuration store made of the given sections, and a fresh device list.
#pragma once

#include "ConfigHome.h"
#include "UIConfigMgr.h"
#include "devicelist/DeviceList.h"

#include <string>

struct FreshList {
    explicit FreshList(const std::string& sections = "") : home(sections)
    {
        DeviceList::DeleteInstance();
        UIConfigMgr::DeleteInstance();
    }
    ~FreshList()
    {
        DeviceList::DeleteInstance();
        UIConfigMgr::DeleteInstance();
    }
    FreshList(const FreshList&) = delete;
    FreshList& operator=(const FreshList&) = delete;
    ConfigHome home;
};
