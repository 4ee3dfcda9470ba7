#include "devicelist/DeviceIdText.h"

#include "common/DeviceIdText.h"

// The common reader: the "MDL" field closed by its ";".
bool ModelFromDeviceId(const std::wstring& deviceId, std::wstring& model)
{
    DeviceIdText::Options options;
    options.needsEnd = true;
    return DeviceIdText::Value(deviceId, {L"MDL"}, model, options);
}

// Only the first occurrence goes.
void CutSeriesSuffix(std::wstring& model)
{
    const std::size_t at = model.find(L" Series");
    if (at != std::wstring::npos)
        model.erase(at, 7);
}

// The highest of bits 2, 1 and 0 decides.
int StatusCodeFromByte(unsigned char first)
{
    if (first & 0x04)
        return 4;
    if (first & 0x02)
        return 3;
    if (first & 0x01)
        return 2;
    return 0;
}
