// The picture of a device's model: cached in IMG_DB under the model's name, fetched from the
// device when missing, else the pages' default picture.
#pragma once

#include <string>

#include "alertcore/DEV_INFO.h"

namespace Alert {

class CQVRPrinterImage {
public:
    // The picture's path (always answers 1).
    static int GetPrinterImage(const DEV_INFO& device, std::wstring& path);
};

} // namespace Alert
