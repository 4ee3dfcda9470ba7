// The picture of a device in one call: the device file manager's.
#pragma once

#include <string>

#include "DeviceIO/DEV_INFO.h"

class CQVRPrinterImage {
public:
    CQVRPrinterImage();
    ~CQVRPrinterImage();
    CQVRPrinterImage(const CQVRPrinterImage& other);
    // Copies nothing.
    CQVRPrinterImage& operator=(const CQVRPrinterImage& other);

    // The device's picture path (QVRDeviceFileMgr::GetDeviceImageFile); the number is not used.
    // Returns TRUE.
    int GetPrinterImage(int number, DEV_INFO info, std::wstring& path);
};
