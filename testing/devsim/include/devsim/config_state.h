// The configuration state of a simulated device: one document read by GET /QVR/QVR.XML, the USB
// document 0xF5 and the USB settings frames alike. An accepted save merges its CURRENT values into
// it; values "PRESSED" (a button) are only recorded. The solution-settings document (USB 0xF6) is a
// state of the same kind, whose group is `SolutionSettings`. Over HTTP a save that names an element
// the state lacks is refused whole: 200 with "<Result>FAIL</Result>", nothing merged.
//
//   <configuration file="QVR.XML"/>     the first state (a `root` document)
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace devsim {

class ConfigState {
public:
    explicit ConfigState(std::string document);

    // A state of its own with the same document and nothing recorded.
    std::shared_ptr<ConfigState> clone() const;
    // The document as it stands.
    std::string document() const;
    // Merges a save document ("<root><QVRInfo>..." or "<root><PrinterSettingsInfo>..."): each element
    // with a CURRENT attribute sets the element at the same path below the state's group. False when
    // the save does not parse or has no group.
    bool merge(const std::string& save);
    // True when every element of a save's group stands at the same path in the state: a save that
    // names a group or setting the device lacks is one it cannot take. A press names its button
    // anywhere, a new fax pass code (PassCode) stands at the top.
    bool takes(const std::string& save) const;
    // The saves merged so far, as sent.
    std::vector<std::string> saves() const;
    // The element names whose CURRENT came as "PRESSED", in order.
    std::vector<std::string> pressed() const;

private:
    mutable std::mutex lock_;
    std::string document_;
    std::vector<std::string> saves_;
    std::vector<std::string> pressed_;
};

} // namespace devsim
