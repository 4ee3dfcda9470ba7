// Feeds arbitrary texts to the credential and activated-device list readers; what is read writes
// a text that reads back the same.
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
    FaxDeviceMap devices;
    if (FaxActivationFiles::ReadDevices(bytes, devices)) {
        const std::wstring text = FaxActivationFiles::DeviceText(devices);
        FaxDeviceMap again;
        if (!FaxActivationFiles::ReadDevices(plat::toUtf8(text), again) ||
            FaxActivationFiles::DeviceText(again) != text)
            std::abort();
    }
    return 0;
}
