// The text dumps of fax and job records that the storage traces write.
#pragma once

#include "faxcore/FaxRecords.h"

#include <cstddef>
#include <string>

// Each dump is built in a buffer of 65535 units and cut to `maxUnits` (the caller's buffer).
std::wstring DumpFaxRecord(const FaxRecord& record, std::size_t maxUnits);
std::wstring DumpJobRecord(const JobRecord& record, std::size_t maxUnits);
// The strings of a multi-string of `units` units, each followed by a blank; "<INVALID_DATA>" when the
// first has no terminator inside it.
std::wstring DumpMultiString(const char16_t* text, std::size_t units);
