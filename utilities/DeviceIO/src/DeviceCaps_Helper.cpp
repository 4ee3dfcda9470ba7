#include "DeviceIO/DeviceCaps_Helper.h"

#include <OEMFramework/COEMManager.h>

#include "DevIOTrace.h"
#include "DeviceIO/DeviceIORecords.h"
#include "OemModelCode.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"

namespace {

// Whether a name from a device can stand as one file name in the folder (no folder of its own, no
// way out of it).
bool isPlainFileName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"/\\") == std::wstring::npos && name.find(L'\0') == std::wstring::npos;
}

// The capability file's model name; false when the file does not load.
bool modelNameOf(const std::wstring& file, std::wstring& modelName)
{
    MsXmlWrapper xml(file, true);
    if (!xml.IsLoaded())
        return false;
    std::wstring text;
    xml.SelectText(L"/DeviceCapability/ProductInfo/ModelName", text);
    modelName = text;
    return true;
}

} // namespace

// Nothing to make.
DeviceCaps_Helper::DeviceCaps_Helper() = default;

// Nothing to release.
DeviceCaps_Helper::~DeviceCaps_Helper() = default;

// Nothing to copy.
DeviceCaps_Helper::DeviceCaps_Helper(const DeviceCaps_Helper&) {}

// Nothing to copy.
DeviceCaps_Helper& DeviceCaps_Helper::operator=(const DeviceCaps_Helper&)
{
    return *this;
}

// The full model name of a listed manufacturer's model, the suffix, ".xml".
int DeviceCaps_Helper::getAppCapsFileName(std::wstring model, std::wstring suffix, std::wstring& fileName)
{
    qvrdevio::Trace trace(L"DeviceCaps_Helper::getAppCapsFileName");
    COEMManager oem;
    oem.Initialize();
    std::wstring listed;
    if (oem.IsSupportedManufacturer(model, listed) < 0) {
        std::wstring oemName;
        oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.name", oemName);
        model = oemName + L" " + model;
    }
    std::wstring full;
    oem.GetFullModelName(model, full);
    fileName = full + L"-" + suffix + L".xml";
    oem.UnInitialize();
    return 1;
}

// The common file of the model code, then the user's.
long DeviceCaps_Helper::getModelName(std::wstring model, std::wstring suffix, std::wstring& modelName)
{
    qvrdevio::Trace trace(L"DeviceCaps_Helper::getModelName");
    const std::wstring code = qvrdevio::OemModelCode(model);
    const std::wstring common = FileUtil::GetCommonAllUsersFolder();
    if (!common.empty() && isPlainFileName(code + L".xml") &&
        modelNameOf(common + L"/DeviceCaps/" + code + L".xml", modelName))
        return 0;
    std::wstring name;
    getAppCapsFileName(code, suffix, name);
    const std::wstring user = FileUtil::GetAllUsersFolder();
    if (!user.empty() && isPlainFileName(name) && modelNameOf(user + L"/DeviceCaps/" + name, modelName))
        return 0;
    return Alert::DevIO::kDevIONoValue;
}
