// The "RADor" action: points the PC-fax printer's port at the selected device and starts the
// PC-fax launcher's send dialog for that printer.
#pragma once

#include "commands/RegisteredAction.h"

class RADorCmd : public RegisteredAction {
public:
    // Registers the action as "RADor" and reads its settings.
    RADorCmd();

    bool execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params) override;

    static const std::wstring kName;

private:
    // The fax printer, listener, user and launcher names from the OEM properties and the system.
    void ReadSettings();
    // Takes the last fax printer found and points its port at the device.
    void UpdateFaxPort(bool usb, const std::wstring& address);

    std::wstring faxPrinterName;
    std::wstring listenerName;
    std::wstring userName;
    std::wstring launcherProgram;
};
