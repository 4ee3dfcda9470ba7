// Process-wide data of the device search: the UI configuration manager it reads.
#pragma once

class UIConfigMgr;

class CDiscoveryData {
public:
    // Takes the UI configuration manager; 1 when there is one, else 0.
    static int InitConfig();
    // The manager taken; null before InitConfig.
    static UIConfigMgr* Config();
};
