// What the credential store needs of the application: its readiness, the selected device, the
// route to the PC-scan settings plug-in and the computer's name. The UI manager implements it.
#pragma once

#include <string>

class ICredentialHost {
public:
    virtual ~ICredentialHost() = default;

    // Whether the UI configuration is available (the store's readiness test).
    virtual bool IsConfigReady() = 0;
    // The IP address of the selected device; empty when none is selected or it has none (USB).
    virtual std::wstring SelectedDeviceIp() = 0;
    // Sends an event of the control "pcscansettings.actcred" with its data; the handler's result,
    // its reply in `reply`.
    virtual int SendScanEvent(const std::wstring& event, const std::wstring& data, std::wstring& reply) = 0;
    // The computer's name.
    virtual std::wstring ComputerName() = 0;
};
