// Log components: fixed buffers of 20 wide characters naming the module that logs.
#pragma once

using LogComponent = wchar_t[20];

// The application's components.
extern LogComponent g_logCompUi;           // "qvr.ui"
extern LogComponent g_logCompUiFramework;  // "qvr.uiframework"
extern LogComponent g_logCompDevIo;        // "qvr.devio"
extern LogComponent g_logCompOrderSupply;  // "qvr.ordersupply"
extern LogComponent g_logCompDevList;      // "qvr.devlist"
extern LogComponent g_logCompDevSetting;   // "qvr.devsetting"
extern LogComponent g_logCompDetailedInfo; // "qvr.detailedinfo"
extern LogComponent g_logCompAdvSettings;  // "qvr.advsettings"
