// One input tray as the network path delivers it.
#pragma once

#include <string>

namespace QVR::DeviceIO {

struct TrayPaperRecord {
    std::wstring name;
    std::wstring capacity;    // decimal text
    std::wstring size;        // size code on input, paper-size name once completed
    std::wstring level;       // decimal text
    std::wstring levelBucket; // "0" to "5", or "-1"
    std::wstring mediaType;
    std::wstring feedDir;
    std::wstring crossFeedDir;
};

} // namespace QVR::DeviceIO
