// The fax library's entry points and job record, as a caller binds them by name from FaxDesk.so.
// All texts are 8-bit and zero-terminated.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct FaxJobInfo {
    std::uint16_t TotalPageCnt;
    char RcvPhoneNumString[260];  // the receiving number
    char TrsmPhoneNumString[260]; // the sender's number
    char Date[260];               // year "Y-" month "M-" day "D"
    char Time[260];               // hour "h_" minute "m_" second "s"
    char Reserved1[260];
    char Reserved2[260];
};
#pragma pack(pop)
static_assert(sizeof(FaxJobInfo) == 1562);

extern "C" {
// Sets the folder and name of the library's own log; answers 1.
using LogReport_t = int (*)(const char* folder, const char* name);
// Registers the window that hears of stored pages (message 0xB77); non-zero when registered.
using SetMsgHandle_t = int (*)(std::uintptr_t window);
// Fills the record of a waiting job; non-zero when there is one. A network device gives the
// numbers 0 and its address, a USB device its product and vendor ids and a null address.
using GetJobInfomation_t = int (*)(int number1, int number2, const char* model, const char* address,
                                   FaxJobInfo* job);
// Receives the waiting job on a thread of the library's own: the pages into "fax2pc" and their
// list "fax2pc.dat" in `folder`, then 0xB77 to the registered window. Answers 1 when started.
using StartFax_ThreadMode_t = int (*)(int number1, int number2, const char* model, const char* address,
                                      const char* folder);
}

// The message the library posts once the pages are stored.
constexpr unsigned kFaxReceivedMessage = 0xB77;
