// The tray object of one tray configurator run: the process's task manager and the icons and menus
// registered in this run. Its end tells the device-task server that the tray changed.
#pragma once

#include <map>
#include <string>

#include "common/TavTaskManager.h"
#include "tray/ITrayIcon.h"
#include "tray/ITrayMenu.h"

class Pennant {
public:
    Pennant();
    // Releases the server, sends "TavSwitchToUACMode" and ends COM for the thread.
    ~Pennant();
    Pennant(const Pennant&) = delete;
    Pennant& operator=(const Pennant&) = delete;

    // COM, the device-task server's task manager and SystemTray.xml: 1 when all are there, else 0.
    int Initialize();
    // UnInitialize of every icon and menu of the maps; always 1.
    int Uninitialize();
    // Registers the icon and keeps it under its task number.
    HRESULT Add(ITrayIcon* icon);
    // Registers the menu from a "Menu" element's text and keeps it under its task number.
    HRESULT AddMenu(ITrayMenu* menu, const std::wstring& menuXml, bool alsoLocalMachine);

    // The process's task manager (null before Initialize or without a server).
    const ComPtr<ITavTaskManager>& server() const { return server_; }
    // Whether SystemTray.xml is installed beside the program.
    static bool TrayFileExists();

private:
    ComPtr<ITavTaskManager> server_;
    std::map<ULONG, ITrayIcon*> icons_;
    std::map<ULONG, ITrayMenu*> menus_;
    bool comStarted_ = false;
};
