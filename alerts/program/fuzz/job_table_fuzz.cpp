// The USB job-table reader over any bytes: whole entries only, nothing read past the end.
#include "alertcore/JobTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Alert::JobTable::NoActiveJob(Alert::JobTable::ReadUsb(bytes));
    return 0;
}
