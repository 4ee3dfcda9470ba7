// Fuzzes the reading of a device account record as it comes in a request.
#include "faxcommon/FaxCredentials.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FaxCredentials record{};
    std::memcpy(&record, data, size < sizeof record ? size : sizeof record);
    char account[260], password[260];
    if (CFaxCredentials::GetAccount(&record, account, sizeof account, password, sizeof password) == S_OK &&
        (std::strlen(account) >= sizeof account || std::strlen(password) >= sizeof password))
        __builtin_trap();
    wchar_t wideAccount[130], widePassword[65];
    CFaxCredentials::GetAccountW(&record, wideAccount, 130, widePassword, sizeof widePassword);
    return 0;
}
