// Fuzzes the readers of texts that come from devices and cached file names: device-ID values, time
// stamps, firmware stamps, cache names, SNMP time texts and bracketed byte texts. The input is read
// as UTF-8 text.
#include "../src/DeviceIOIdText.h"
#include "DeviceIO/QVRDeviceFileMgr.h"

#include "plat/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using Alert::DevIO::QVRDeviceFileMgr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    std::wstring value;
    for (const wchar_t* key : {L"MFG", L"MDL", L"CMD"})
        if (qvrdevio::DeviceIdValue(text, key, value) && (value.empty() || value.size() > text.size()))
            std::abort();
    FILETIME t = plat::fileTimeOf(7);
    if (QVRDeviceFileMgr::StringtoFileTime(text, t)) {
        // The stamp of a time reads back as the time to 10 ms.
        FILETIME again = plat::fileTimeOf(9);
        if (!QVRDeviceFileMgr::StringtoFileTime(QVRDeviceFileMgr::FileTimeTostring(t), again) ||
            plat::fileTimeValue(again) != plat::fileTimeValue(t) / 100000 * 100000)
            std::abort();
    }
    std::wstring version, stamp;
    QVRDeviceFileMgr::GetFWVersionAndTimeStamp(text, version, stamp);
    if (QVRDeviceFileMgr::GetSubStringForLastPosition(text).size() > text.size())
        std::abort();
    QVRDeviceFileMgr::GetTimeFromSNMPTime(text);
    BYTE bytes[8];
    const int n = QVRDeviceFileMgr::ToByteArray(text, 8, bytes);
    if (n < 0 || n > 8)
        std::abort();
    return 0;
}
