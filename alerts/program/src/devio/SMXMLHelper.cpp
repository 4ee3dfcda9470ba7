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
    SetDocument(folder_ + model + L".xml");
    alertDevice_ = device;
    std::error_code ec;
    fs::create_directories(plat::toUtf8(folder_), ec);
    return OpenOrFetch();
}

// The document from the device with the alert program's device classes.
bool SMXMLHelper::FetchInto(const std::wstring& file)
{
    long fetched = E_FAIL;
    if (alertDevice_.connectionType) {
        USBAlDeviceIO2 usb;
        if (usb.OpenDevice(alertDevice_) == 0)
            fetched = usb.GetSMXML(file);
    } else {
        NWAlDeviceIO2 net;
        net.Initialize(alertDevice_);
        fetched = net.GetXML(L"/Glintpad/sm.xml", file);
    }
    return fetched == 0;
}

} // namespace Alert
