// The job the engine binds to a fax session: host block, account, page figures and addressees.
#pragma once

#include "core/SString.h"

#include <cstdint>
#include <vector>

namespace VeltorFramework::FaxSDK {

struct SFaxAddressee {
    std::uint16_t jobId = 0; // the engine's job number of this recipient
    SWString number;
};

struct SFaxJobInfo {
    std::uint8_t hostBlock[20] = {}; // bytes 0-3: the PC's IPv4 address on the device connection
    SWString userId;
    SWString password;
    std::uint32_t quality = 0; // 0 normal, 1 high, 2 a third level
    std::uint32_t optionA = 0;
    std::uint32_t optionB = 0;
    std::uint16_t pageWidth = 1728;
    std::uint16_t pageCount = 0;
    std::uint32_t totalDataSize = 0;
    std::uint16_t pageHeight = 0;
    std::vector<SFaxAddressee> addressees; // at most 15
    std::uint32_t groupFlag = 0;           // 1: the user id names a group account

    // The empty description a session holds before a job is bound and after it ended.
    static SFaxJobInfo empty()
    {
        SFaxJobInfo j;
        j.pageWidth = 0;
        return j;
    }
};

} // namespace VeltorFramework::FaxSDK
