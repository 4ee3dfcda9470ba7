// The user's saved device list as the main program writes it, for the screen-print tests.
#pragma once

#include "common/FileUtil.h"
#include "plat/text.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace snapreltest {

// The list holding a USB device on each port.
inline void saveDeviceList(const std::vector<std::string>& ports)
{
    std::string list;
    for (const std::string& port : ports)
        list += "<printerinfo portname=\"" + port + "\" isusb=\"1\"/>";
    const std::filesystem::path folder = plat::toUtf8(FileUtil::GetAllUsersFolder());
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QVRConfig><section id=\"UI\">"
                                         << "<devicelist>" << list << "</devicelist></section></QVRConfig>\n";
}

} // namespace snapreltest
