#include "deviceio/SDMDeviceInfo.h"

namespace VeltorFramework::Common::DM {

// Describes the device by its ids, path, select flag, model and flag byte.
SDMDeviceInfo::SDMDeviceInfo(std::uint16_t vendorId, std::uint16_t productId, std::wstring path,
                             std::uint32_t selectFlag, std::wstring model, std::uint8_t flags)
    : vendorId_(vendorId), productId_(productId), path_(std::move(path)), selectFlag_(selectFlag),
      model_(std::move(model)), flags_(flags)
{
}

// No port: a plain description only names the device.
ISDevicePort* SDMDeviceInfo::CreatePort()
{
    return nullptr;
}

// Deletes a port.
void SDMDeviceInfo::DestroyPort(ISDevicePort* port)
{
    delete port;
}

// The model name.
const std::wstring& SDMDeviceInfo::getModelName() const
{
    return model_;
}

// Sets the model name from a C string (null: empty).
void SDMDeviceInfo::setModelName(const wchar_t* model)
{
    model_ = model ? model : L"";
}

// Sets the model name.
void SDMDeviceInfo::setModelName(const std::wstring& model)
{
    model_ = model;
}

// The USB vendor id.
std::uint16_t SDMDeviceInfo::getVendorId() const
{
    return vendorId_;
}

// Sets the USB vendor id.
void SDMDeviceInfo::setVendorId(std::uint16_t vendorId)
{
    vendorId_ = vendorId;
}

// The USB product id.
std::uint16_t SDMDeviceInfo::getProductId() const
{
    return productId_;
}

// Sets the USB product id.
void SDMDeviceInfo::setProductId(std::uint16_t productId)
{
    productId_ = productId;
}

} // namespace VeltorFramework::Common::DM
