#include "devicelist/DeviceIdText.h"

// The text after the first "MDL:" up to the ";" that follows it.
bool ModelFromDeviceId(const std::wstring& deviceId, std::wstring& model)
{
    const std::size_t tag = deviceId.find(L"MDL:");
    if (tag == std::wstring::npos)
        return false;
    const std::size_t start = tag + 4;
    const std::size_t end = deviceId.find(L';', start);
    if (end == std::wstring::npos)
        return false;
    model = deviceId.substr(start, end - start);
    return true;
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
