// Fuzzes the network job-table reader: the first byte chooses how long this computer's address is
// (taken from the input's start), the rest is the table's bytes.
#include "../src/JobTableRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t hostLength = data[0] % 16 < in.size() ? data[0] % 16 : in.size();
    std::vector<Alert::DevIO::_tabJOB> jobs;
    qvrdevio::ReadJobTable(in.substr(hostLength), {std::string(in.substr(0, hostLength))}, jobs);
    if (jobs.size() > in.size() / qvrdevio::kJobRecordBytes)
        std::abort();
    return 0;
}
