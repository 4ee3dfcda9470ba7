#include "DeviceIO/CQVRPrinterImage.h"

#include "DevIOTrace.h"
#include "DeviceIO/QVRDeviceFileMgr.h"

// Nothing to make.
CQVRPrinterImage::CQVRPrinterImage() = default;

// Nothing to release.
CQVRPrinterImage::~CQVRPrinterImage() = default;

// Nothing to copy.
CQVRPrinterImage::CQVRPrinterImage(const CQVRPrinterImage&) {}

// Nothing to copy.
CQVRPrinterImage& CQVRPrinterImage::operator=(const CQVRPrinterImage&)
{
    return *this;
}

// A file manager for the record.
int CQVRPrinterImage::GetPrinterImage(int number, DEV_INFO info, std::wstring& path)
{
    qvrdevio::Trace trace(L"CQVRPrinterImage::GetPrinterImage");
    (void)number;
    Alert::DevIO::QVRDeviceFileMgr files;
    files.Initialize(info);
    path = files.GetDeviceImageFile();
    return 1;
}
