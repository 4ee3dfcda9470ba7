// The device identity record of the device I/O library: twelve texts and two numbers, copied whole
// into every object that takes it.
#pragma once

#include <string>

struct DEV_INFO {
    std::wstring auxText0;
    std::wstring auxText1;
    std::wstring printerName; // the spooler's printer name; the status document's second name choice
    std::wstring driverName;
    std::wstring modelName; // the model; the status document's first name choice
    std::wstring preferredModelName;
    std::wstring portName; // "USB001" style for USB
    std::wstring auxText7; // the status document's last name choice
    std::wstring auxText8;
    std::wstring ipAddress; // address or host name of a network device
    std::wstring readCommunity;
    std::wstring auxText11;
    int connectionType = 0; // 1 USB, 0 network
    int auxValue = -1;
};
