// The fax settings page: the fax group with the time labels, the device's pass code set or
// confirmed in the pass-code dialog and sent with the next save, the device's date and time over
// SNMP or USB, and the press of one setting.
#pragma once

#include "settings/SettingsPage.h"

namespace QVR::DevSett {

class FaxSettings : public SettingsPage {
public:
    FaxSettings();

    // Takes the device's pass-code popup, then writes the page document.
    bool SaveToXML(const std::wstring& document) override;
    // Adds the new pass code while one is pending, then sends the values.
    int OnPageSave(const wchar_t* data, wchar_t* answer) override;
    // Presses the element; nonzero when the command was sent.
    int SendTestPrintCmd(const std::wstring& name);
    // The device's clock document over USB into `out`; 1 when the device answered.
    int ReadUsbDateTime(const DeviceData& device, std::wstring& out);

    bool PassCodeEntered() const { return passCodeEntered_; }

    // The wait after a press, in milliseconds.
    static constexpr unsigned kPressWaitMs = 5000;
    // The pause of a USB press send.
    static constexpr unsigned kUsbPressPauseMs = 2000;

protected:
    const std::vector<Event>& Events() const override;
    std::wstring PageContent(xmlDoc* document, const std::wstring& groupPath) const override;

private:
    int OnGetMachineTime(const wchar_t* data, wchar_t* answer);
    int OnConfirmPassword(const wchar_t* data, wchar_t* answer);
    int OnPrintFontList(const wchar_t* data, wchar_t* answer);

    std::wstring passCodePopup_;
    bool passCodeEntered_ = false;
};

} // namespace QVR::DevSett
