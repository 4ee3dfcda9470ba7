// The model name a device capability file records: the common one named by the model code, else
// the user's one named by the full model name and a suffix.
#pragma once

#include <string>

class DeviceCaps_Helper {
public:
    DeviceCaps_Helper();
    ~DeviceCaps_Helper();
    DeviceCaps_Helper(const DeviceCaps_Helper& other);
    // Copies nothing.
    DeviceCaps_Helper& operator=(const DeviceCaps_Helper& other);

    // The user's capability file name: the full model name (the OEM's name put before a model of
    // no listed manufacturer), "-", the suffix and ".xml". Returns 1.
    int getAppCapsFileName(std::wstring model, std::wstring suffix, std::wstring& fileName);
    // The "/DeviceCapability/ProductInfo/ModelName" text of the common capability file of the
    // model's code, else of the user's file: 0, or 0x80004005 when neither loads.
    long getModelName(std::wstring model, std::wstring suffix, std::wstring& modelName);
};
