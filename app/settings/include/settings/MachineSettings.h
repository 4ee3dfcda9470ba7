// The machine settings page: the device's general settings with their titled dependency entries
// and the time labels, and the header document that lists every settings group for the tab strip.
#pragma once

#include "settings/SettingsPage.h"

namespace QVR::DevSett {

class MachineSettings : public SettingsPage {
public:
    MachineSettings();

    // Writes the header document and the page document; false when either could not be saved.
    bool SaveToXML(const std::wstring& document) override;
    // Writes "Header.xml" from the device document into the data folder (the selected device goes
    // into `device`); a document that does not parse gives a header without groups.
    bool WriteHeaderXml(const std::wstring& document, DeviceData& device);
    // The header text of a parsed device document's groups.
    static std::wstring HeaderText(xmlDoc* document, const DeviceData& device);
    // Where the header document lies.
    static std::wstring HeaderPath();

protected:
    std::wstring PageContent(xmlDoc* document, const std::wstring& groupPath) const override;
};

} // namespace QVR::DevSett
