#include "alertcore/CQVRPrinterImage.h"

#include "alertcore/QVRDeviceFileMgr.h"

namespace Alert {

// The cached or fetched picture of the model; the default picture of the page folder otherwise.
int CQVRPrinterImage::GetPrinterImage(const DEV_INFO& device, std::wstring& path)
{
    QVRDeviceFileMgr files;
    files.InitializeByModel(device);
    path = files.GetDeviceImageFile();
    if (path.empty() || path.back() == L'/')
        path = QVRDeviceFileMgr::DefaultPicture();
    return 1;
}

} // namespace Alert
