// The print-information page: the device's font lists, its information lists (the accounting list
// only with job accounting on) and its network information, each printed on a button's press.
#pragma once

#include "settings/SettingsPage.h"

namespace QVR::DevSett {

class PrintInfo : public SettingsPage {
public:
    PrintInfo();

    // Writes the page document of the lists.
    bool SaveToXML(const std::wstring& document) override;
    // Sends the values unchanged through the USB settings frames; 0 for a device not on USB.
    int OnPageSave(const wchar_t* data, wchar_t* answer) override;
    // Presses the element; nonzero when the command was sent.
    int SendTestPrintCmd(const std::wstring& name);

    // The wait after a press, in milliseconds.
    static constexpr unsigned kPressWaitMs = 5000;
    // The pause of a USB press send.
    static constexpr unsigned kUsbPressPauseMs = 2000;

protected:
    const std::vector<Event>& Events() const override;

private:
    int OnPrintFontList(const wchar_t* data, wchar_t* answer);
};

} // namespace QVR::DevSett
