#include "common/LogComponent.h"

LogComponent g_logCompUi = L"qvr.ui";
LogComponent g_logCompUiFramework = L"qvr.uiframework";
LogComponent g_logCompDevIo = L"qvr.devio";
LogComponent g_logCompOrderSupply = L"qvr.ordersupply";
LogComponent g_logCompDevList = L"qvr.devlist";
LogComponent g_logCompDevSetting = L"qvr.devsetting";
LogComponent g_logCompDetailedInfo = L"qvr.detailedinfo";
LogComponent g_logCompAdvSettings = L"qvr.advsettings";
