// A network device as the supplies program asks it: the device I/O library's reader with the SNMP
// community stored for the user (else "public"), one second and no retry, and a picture that counts
// only when it is one.
#pragma once

#include <string>

#include "DeviceIO/NWAlDeviceIO2.h"

namespace OrderSupply {

// A picture that cannot be fetched.
inline constexpr long kNoPicture = Alert::DevIO::kDevIONoConnection;
// A failed device query.
inline constexpr long kQueryFailed = Alert::DevIO::kDevIOFailed;

class NWAlDeviceIO2 : public Alert::DevIO::NWAlDeviceIO2 {
public:
    // The record and the target: its address, the stored community or "public", 1 s, no retry. 0.
    long Initialize(const DEV_INFO& device);
    // The device's picture into the file: 0; 0x8000065B when its name or the picture did not come
    // whole, 0x8000023A without a connection or when what came is not a picture.
    long GetPrinterImage2(const std::wstring& file);
};

} // namespace OrderSupply
