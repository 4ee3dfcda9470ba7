// The paper-size table of a device's status-monitor document: rows that name network and USB paper
// size codes.
#pragma once

#include <string>
#include <vector>

namespace QVR::DeviceIO {

// One row; each text is the attribute of the same name on the row element, empty when absent.
struct PaperSizeEntry {
    std::wstring compare; // "left" (any case): snmpcode is a prefix to match; otherwise exact
    std::wstring name;
    std::wstring snmpcode;
    std::wstring usbcode; // decimal text of the USB code byte
    std::wstring feeddir;
    std::wstring xfeeddir;
};

// The rows in document order.
using PaperSizeTable = std::vector<PaperSizeEntry>;

} // namespace QVR::DeviceIO
