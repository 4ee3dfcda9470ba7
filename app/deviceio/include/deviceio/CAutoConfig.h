// The built-in names of the USB paper-size and media-type codes, one object per process.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace QVR::DeviceIO {

class CAutoConfig {
public:
    // The process-wide object, created on first call.
    static CAutoConfig& CreateInstance();

    // The name of a code, "Not Available" for a code not in the table.
    std::wstring GetPaperSizeName(std::uint16_t code) const;
    std::wstring GetMediaTypeName(std::uint16_t code) const;

    CAutoConfig(const CAutoConfig&) = delete;
    CAutoConfig& operator=(const CAutoConfig&) = delete;

private:
    CAutoConfig();
    void InitPaperSizes();
    void InitMediaTypes();

    std::map<std::uint16_t, std::wstring> paperSizes_;
    std::map<std::uint16_t, std::wstring> mediaTypes_;
};

} // namespace QVR::DeviceIO
