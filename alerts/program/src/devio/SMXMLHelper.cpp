#include "alertcore/SMXMLHelper.h"

#include <filesystem>
#include <system_error>

#include "alertcore/NWAlDeviceIO2.h"
#include "alertcore/QVRDeviceFileMgr.h"
#include "alertcore/USBAlDeviceIO.h"
#include "plat/text.h"

namespace Alert {

namespace fs = std::filesystem;

// The SM folder of the data folder.
SMXMLHelper::SMXMLHelper() : ::SMXMLHelper(Form::deviceIO), folder_(QVRDeviceFileMgr::Folder(L"SM")) {}

// The model's document, fetched over USB or from the web server when missing or not the status
// document.
int SMXMLHelper::Initialize(const DEV_INFO& device)
{
    const std::wstring& model = device.modelName;
    if (model.empty() || model.find_first_of(L"/\\") != std::wstring::npos || model == L"." || model == L"..")
        return 0;
    const std::wstring path = folder_ + model + L".xml";
    SetDocument(path);
    if (isXMLExist())
        return 1;
    std::error_code ec;
    fs::create_directories(plat::toUtf8(folder_), ec);
    long fetched = E_FAIL;
    if (device.connectionType) {
        USBAlDeviceIO2 usb;
        if (usb.OpenDevice(device) == 0)
            fetched = usb.GetSMXML(path);
    } else {
        NWAlDeviceIO2 net;
        net.Initialize(device);
        fetched = net.GetXML(L"/Glintpad/sm.xml", path);
    }
    if (fetched == 0 && isXMLExist())
        return 1;
    // Nothing of a fetch that failed or brought another page than the status document is kept.
    fs::remove(plat::toUtf8(path), ec);
    return 0;
}

} // namespace Alert
