// The tray preferences of preferences.xml ("/preferences/trayicon"): which optional entries the
// tray menu offers.
#pragma once

#include <string>

#include "plat/types.h"

struct TrayPreferences {
    bool Wex = false;
    bool toner_order = false;
    bool alert_settings = false;
    bool alert_list = false;
    bool smartprnt_screen = false;
    bool default_ = false; // on while the defaults apply
};

class PreferenceSync {
public:
    // preferences.xml of the suite's data folder.
    static std::wstring PreferencesPath();
    // The flags of the file; E_FAIL when it does not load or has no "preferences" root.
    static HRESULT FromConfig(TrayPreferences& preferences);
    // The flags of a "<preferences>" document text; E_FAIL when it does not parse.
    static HRESULT FromXML(TrayPreferences& preferences, const std::wstring& xml);
    // Writes the flags, with "default" 0, into the file's "trayicon"; nothing without one.
    static void ToConfig(const TrayPreferences& preferences);
    // The defaults: Wex on, toner_order and smartprnt_screen by the OEM properties.
    static void SetDefaults(TrayPreferences& preferences);
};
