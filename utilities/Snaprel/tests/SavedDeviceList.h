// The user's saved device list as the main program writes it, for the screen-print tests.
#pragma once

#include "common/FileUtil.h"
#include "plat/text.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace snapreltest {

// The list holding a USB device of each port and model (no model attribute for an empty one).
inline void saveDevices(const std::vector<std::pair<std::string, std::string>>& devices)
{
    std::string list;
    for (const auto& [port, model] : devices)
        list += "<printerinfo portname=\"" + port + "\"" +
                (model.empty() ? "" : " modelname=\"" + model + "\"") + " isusb=\"1\"/>";
    const std::filesystem::path folder = plat::toUtf8(FileUtil::GetAllUsersFolder());
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QVRConfig><section id=\"UI\">"
                                         << "<devicelist>" << list << "</devicelist></section></QVRConfig>\n";
}

// The list holding a USB device on each port, of no model named.
inline void saveDeviceList(const std::vector<std::string>& ports)
{
    std::vector<std::pair<std::string, std::string>> devices;
    for (const std::string& port : ports)
        devices.emplace_back(port, "");
    saveDevices(devices);
}

} // namespace snapreltest
