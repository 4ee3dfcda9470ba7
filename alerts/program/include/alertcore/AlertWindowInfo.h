// What an alert window shows of one device, and the page file it is written to: the level element
// of the AlertWindow.xml template with the device, its status, picture and toner levels, rendered
// by AlertWindow.xslt.
#pragma once

#include <string>

#include "alertcore/DEV_INFO.h"

namespace Alert {

struct AlertWindowInfo {
    static constexpr int kWarning = 0;
    static constexpr int kError = 1;
    static constexpr int kInformation = 2;
    // A toner level outside 0 to 100, which is no reading.
    static constexpr const wchar_t* kNoReading = L"Not Available";

    std::wstring deviceName;
    std::wstring warningText;
    std::wstring errorText;
    std::wstring informationText;
    std::wstring deviceImage;
    std::wstring statusIcon;
    std::wstring cyan;
    std::wstring magenta;
    std::wstring yellow;
    std::wstring black;
    int level = kInformation;
    DEV_INFO device;

    // Fills the info from the device's state: with `gotState` the toner levels of bytes 4 to 7 and
    // the level of the level text ("Warning" before "Error"); without it "Cable Off" as information.
    // The picture is served from its folder by full path.
    void Fill(const DEV_INFO& dev, bool gotState, const unsigned char status[8],
              const std::wstring& levelText, const std::wstring& statusString,
              const std::wstring& picturePath);
    // The level element of the template, its attributes set, written to the page file: 0. A missing
    // template or level element leaves the page file as it was.
    int WriteDocument(const std::wstring& templateFile, const std::wstring& pageFile) const;
    // The page file's name for a printer: the name with every character that is no letter, digit,
    // blank, "-" or "_" written as "~" and its code in six hexadecimal digits, behind "alert_", then ".xml";
    // so no name leaves the folder or takes the name of another page.
    static std::wstring PageFileName(const std::wstring& printerName);
};

} // namespace Alert
