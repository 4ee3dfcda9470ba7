// The fax printer's device mode.
#include "faxdriverui/FaxDevMode.h"

#include <plat/text.h>

#include <algorithm>
#include <cstring>

namespace faxdrv {

void InitFaxParam(RORADOVURU& faxParam)
{
    std::memset(&faxParam, 0, sizeof faxParam);
    faxParam.dwSizeOf = kFaxParamSize;
    faxParam.dwFlags = FAXPARAM_ASK_BEFORE_SEND;
}

void InitDevMode(FaxDevMode& devMode, const std::wstring* printerName, const RORADOVURU* faxParam)
{
    std::memset(&devMode, 0, sizeof devMode);
    devMode.dm.dmSpecVersion = kDevModeSpecVersion;
    devMode.dm.dmDriverVersion = kDevModeDriverVersion;
    devMode.dm.dmSize = kDevModePublicSize;
    devMode.dm.dmDriverExtra = kFaxParamSize;
    if (faxParam)
        devMode.fax = *faxParam;
    else
        InitFaxParam(devMode.fax);
    if (printerName) {
        const std::u16string name = plat::toUtf16(*printerName);
        std::memcpy(devMode.dm.dmDeviceName, name.data(), std::min<std::size_t>(name.size(), 31) * 2);
    }
}

std::vector<std::wstring> PhoneList(const char16_t* szzPhones)
{
    std::vector<std::wstring> out;
    std::size_t i = 0;
    while (i < kPhonesUnits && szzPhones[i] != 0) {
        std::u16string number;
        while (i < kPhonesUnits && szzPhones[i] != 0)
            number.push_back(szzPhones[i++]);
        out.push_back(plat::fromUtf16(number));
        ++i;
    }
    return out;
}

std::size_t SetPhoneList(RORADOVURU& faxParam, const std::vector<std::wstring>& numbers)
{
    std::memset(faxParam.szzPhones, 0, sizeof faxParam.szzPhones);
    std::size_t at = 0, written = 0;
    for (const std::wstring& n : numbers) {
        const std::u16string u = plat::toUtf16(n);
        // The number, its zero and the list's closing zero.
        if (u.empty() || at + u.size() + 2 > kPhonesUnits)
            continue;
        std::memcpy(faxParam.szzPhones + at, u.data(), u.size() * 2);
        at += u.size() + 1;
        ++written;
    }
    return written;
}

} // namespace faxdrv
