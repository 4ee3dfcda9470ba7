// Feeds arbitrary texts to the credential and activated-device list readers; what is read writes
// a text that reads back the same (the device list after its first write).
#include "FaxActivationFiles.h"

#include <plat/text.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FaxCredentialMap credentials;
    if (FaxActivationFiles::ReadCredentials(bytes, credentials)) {
        const std::wstring text = FaxActivationFiles::CredentialText(credentials);
        FaxCredentialMap again;
        if (!FaxActivationFiles::ReadCredentials(plat::toUtf8(text), again) ||
            FaxActivationFiles::CredentialText(again) != text)
            std::abort();
    }
    // The device list upper-cases its keys, so keys differing in case become one: from the first
    // text written on, the list reads back the same.
    FaxDeviceMap devices;
    if (FaxActivationFiles::ReadDevices(bytes, devices)) {
        FaxDeviceMap once;
        if (!FaxActivationFiles::ReadDevices(plat::toUtf8(FaxActivationFiles::DeviceText(devices)), once))
            std::abort();
        const std::wstring text = FaxActivationFiles::DeviceText(once);
        FaxDeviceMap again;
        if (!FaxActivationFiles::ReadDevices(plat::toUtf8(text), again) ||
            FaxActivationFiles::DeviceText(again) != text)
            std::abort();
    }
    return 0;
}
