// Fuzzes the stand-in's job file: its reading, the record it fills and the page list it writes.
#include "JobFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    faxdesk::Job job = faxdesk::parseJob(std::string(reinterpret_cast<const char*>(data), size));
    FaxJobInfo record;
    faxdesk::fillRecord(job, record);
    if (record.Date[sizeof record.Date - 1] != 0 || record.TrsmPhoneNumString[259] != 0)
        __builtin_trap();
    job.pages = job.pages > 50 ? 50 : job.pages;
    faxdesk::pageList(job);
    return 0;
}
